// Sample Swift for comparing highlighters.
import Foundation
import SwiftUI

let maxItems = 100
var ratio: Double = 1.5e-3
let hex = 0xFF, binary = 0b1010, octal = 0o17
let greeting = "Hello, \(maxItems) worlds!\n"
let multiline = """
    A multi-line string with "quotes"
    and an \(greeting.count) interpolation.
    """

/// A shape with an area.
protocol Shape {
    var area: Double { get }
    func describe() -> String
}

extension Shape {
    func describe() -> String { "shape of area \(area)" }
}

struct Circle: Shape, Equatable {
    let radius: Double
    var area: Double { .pi * radius * radius }
}

final class Rect: Shape, CustomStringConvertible {
    private(set) var width: Double
    var height: Double
    lazy var label: String = "rect"
    var area: Double { width * height }
    var description: String { "\(width)x\(height)" }

    init(width: Double, height: Double = 1) {
        self.width = width
        self.height = height
    }

    deinit {
        print("bye")
    }
}

enum State: String, CaseIterable {
    case idle, running = "run", done

    var next: State {
        switch self {
        case .idle: return .running
        case .running: return .done
        case .done: return .idle
        }
    }
}

enum LoadError: Error {
    case missing(path: String)
    case invalid(code: Int)
}

actor Counter {
    private var value = 0
    func increment() -> Int {
        value += 1
        return value
    }
}

func load(path: String) throws -> String {
    guard !path.isEmpty else {
        throw LoadError.missing(path: path)
    }
    return try String(contentsOfFile: path, encoding: .utf8)
}

func apply<T: Numeric>(_ values: [T], _ transform: (T) -> T) -> [T] {
    values.map(transform)
}

@MainActor
func run() async {
    let counter = Counter()
    let value = await counter.increment()
    print("counter: \(value)")
}

struct ContentView: View {
    @State private var count = 0
    var body: some View {
        VStack(spacing: 8) {
            Text("Count: \(count)")
                .font(.title)
            Button("Add") { count += 1 }
        }
    }
}

var shapes: [Shape] = [Circle(radius: 1), Rect(width: 2, height: 3)]
for shape in shapes where shape.area > 1 {
    print(shape.describe())
}
let doubled = apply([1, 2, 3]) { $0 * 2 }
let names = ["a": 1, "b": 2].sorted { $0.value > $1.value }.map(\.key)
if let first = names.first, first != "z" {
    print(first)
} else {
    print("none")
}
do {
    _ = try load(path: "")
} catch LoadError.missing(let path) {
    print("missing \(path)")
} catch {
    print("error: \(error)")
}
var total = 0
repeat {
    total += 1
} while total < 3
let optional: Int? = nil
let value = optional ?? 42
let state = State.allCases.first { $0.rawValue == "run" }?.next
print(value, state as Any, doubled, hex, binary, octal, ratio, multiline, maxItems >= 10 && !names.isEmpty)
