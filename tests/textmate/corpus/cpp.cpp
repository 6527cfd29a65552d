// Sample C++ for comparing highlighters: declarations, templates, lambdas,
// literals, preprocessor lines and comments of every kind.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "local/header.hpp"

#define MAX_ITEMS 128
#define SQUARE(x) ((x) * (x))
// The argument is not expanded first: STRINGIFY(MAX_ITEMS) gives "MAX_ITEMS", not "128".
#define STRINGIFY(x) #x
#define CONCAT(a, b) a##b
#if defined(__linux__) && !defined(NDEBUG)
#  define TRACE(msg) std::fprintf(stderr, "%s\n", msg)
#elif __cplusplus >= 202002L
// The empty loop makes the macro a single statement that still needs its semicolon, so it fits in
// an unbraced if.
#  define TRACE(msg) do { } while (0)
#else
#  error "unsupported"
#endif
#pragma once
#undef SQUARE

namespace sample::detail {

/* A block comment
   over several lines, with * stars * inside. */
enum class Color : std::uint8_t { Red = 1, Green = 2, Blue = 0x04 };
// Numbering continues after kB, so kA is 0 and kC is 4.
enum Legacy { kA, kB = 3, kC };

struct Point {
  double x = 0.0;
  double y = 1.5e-3;
  int flags : 4;
  // The sum names no flags, so they become 0, whereas the defaulted == below does compare them.
  constexpr Point operator+(const Point& o) const noexcept { return {x + o.x, y + o.y}; }
  friend bool operator==(const Point&, const Point&) = default;
};

union Raw {
  std::uint32_t word;
  unsigned char bytes[4];
};

// A fixed-size queue: head_ is the index of the oldest item, size_ the number held, and positions
// wrap modulo N. When it is full, a push overwrites the oldest item.
template <typename T, std::size_t N = 8>
class RingBuffer final : public Base<T>, private Counter {
 public:
  using value_type = T;
  using reference = T&;
  static constexpr std::size_t capacity = N;

  RingBuffer() = default;
  explicit RingBuffer(std::initializer_list<T> items) {
    for (const auto& item : items) push(item);
  }
  ~RingBuffer() override = default;
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(RingBuffer&&) noexcept = default;

  [[nodiscard]] bool empty() const { return size_ == 0; }
  void push(const T& value) {
    // With N = 4 and 1 to 4 stored from head_ 0, pushing 5 writes slot (0 + 4) % 4 = 0 over the 1;
    // head_ then moves to 1, so the next pop gives 2.
    data_[(head_ + size_) % N] = value;
    if (size_ < N) {
      ++size_;
    } else {
      head_ = (head_ + 1) % N;
    }
  }
  std::optional<T> pop() {
    if (empty()) return std::nullopt;
    T out = std::move(data_[head_]);
    head_ = (head_ + 1) % N;
    --size_;
    return out;
  }
  template <typename F>
  void for_each(F&& f) const {
    // Visits from oldest to newest, which may differ from the order in the array.
    for (std::size_t i = 0; i < size_; ++i) f(data_[(head_ + i) % N]);
  }

 protected:
  virtual void on_full() {}

 private:
  std::array<T, N> data_{};
  std::size_t head_ = 0, size_ = 0;
};

template <class T>
concept Hashable = requires(T a) {
  { std::hash<T>{}(a) } -> std::convertible_to<std::size_t>;
};

// Never inserts a missing key, as operator[] would. The pointer refers into the map, so it is good
// only while that entry exists.
template <Hashable K, typename V>
auto lookup(const std::map<K, V>& m, const K& key) -> const V* {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace sample::detail

namespace {

using namespace std::string_literals;
using sample::detail::Point;

constexpr int kAnswer = 42;
constexpr unsigned long kMask = 0xFFFF'0000UL;
constexpr auto kBinary = 0b1010'1010;
constexpr double kPi = 3.14159265358979;
constexpr float kHalf = .5f;
constexpr char kNewline = '\n';
constexpr char32_t kSmile = U'\U0001F600';
const char* kPath = "C:\\Users\\name\\file.txt";
const wchar_t* kWide = L"wide text";
const char8_t* kUtf8 = u8"caf\u00e9";
const auto kRaw = R"(raw "string" with \n no escapes)";
// The xy delimiter lets the text contain )" without ending the literal.
const auto kDelimited = R"xy(a )" inside)xy";
static_assert(sizeof(int) >= 4, "int is too small");

int helper(int value, const std::string& name, std::vector<int>* out = nullptr);
static inline int twice(int v) { return v << 1; }
extern "C" void c_entry(void);

class Widget : public std::enable_shared_from_this<Widget> {
 public:
  virtual ~Widget();
  virtual void draw() const = 0;
  int id() const { return id_; }
  static std::shared_ptr<Widget> make(int id);

 private:
  int id_ = 0;
  mutable bool dirty_ = true;
};

// A pure virtual function may have a body; Widget stays abstract, and a derived class can call
// this one by its qualified name. dirty_ is mutable so that a const draw can reset it.
void Widget::draw() const {
  if (dirty_) {
    dirty_ = false;
  }
}

std::string describe(const Point& p) {
  char buffer[64];
  // snprintf cuts the text at 63 characters and terminates it, so very large coordinates cannot
  // overrun the buffer.
  std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f)", p.x, p.y);
  return std::string(buffer) + " point"s;
}

template <typename... Args>
void log_all(Args&&... args) {
  ((std::cout << std::forward<Args>(args) << ' '), ...);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::map<std::string, int> counts;
  for (const auto& a : args) counts[a]++;
  // Without arguments both iterators equal args.end(), so they must not be dereferenced unchecked.
  auto [min_it, max_it] = std::minmax_element(args.begin(), args.end());
  (void)min_it;
  (void)max_it;

  int total = 0;
  for (int i = 0; i < argc; i++) {
    // * and % group from the left, and 42 is a multiple of 7, so each step adds 0.
    total += i * kAnswer % 7;
    if (total > 100 && i != 3 || !(total & 1)) continue;
    total = total ? total - 1 : 0;
  }
  // The decrement happens even when the test fails: a total of 0 enters no pass and leaves as -1.
  while (total-- > 0) {
    switch (total % 3) {
      case 0:
        break;
      case 1: {
        [[fallthrough]];
      }
      default:
        // A break here would leave just the switch; the goto leaves the loop too.
        goto done;
    }
  }
done:
  auto square = [](auto v) { return v * v; };
  // total is captured by reference, so calling this changes the local: from -1, capture(1) makes
  // it -1 + 1 * 2 = 1, which decides the exit status. factor is the lambda's own copy.
  auto capture = [&total, factor = 2](int v) mutable -> int { return total += v * factor; };
  // Orders by length alone; strings of equal length may end up in any order.
  std::sort(args.begin(), args.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  auto ptr = std::make_unique<sample::detail::RingBuffer<int, 4>>();
  ptr->push(square(3));
  const auto* raw = ptr.get();
  auto value = static_cast<long>(capture(1)) + reinterpret_cast<std::uintptr_t>(raw);
  int* heap = new int[10];
  delete[] heap;
  try {
    throw std::runtime_error("failed: " + std::to_string(value));
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
  } catch (...) {
    return 1;
  }
  if constexpr (sizeof(void*) == 8) {
    static thread_local int counter = 0;
    ++counter;
  }
  co_return_like();
  return total > 0 ? EXIT_SUCCESS : EXIT_FAILURE;  // trailing comment
}

// Operators and odd spacing.
bool compare(int a, int b) { return a <=> b < 0 && a >= -b || a != ~b; }
// ^ binds tighter than |, so for 5 this is 1 | (40 ^ 5) = 45.
int shifts(int v) { return (v >> 2) | (v << 3) ^ (v & 0x0f); }
void pointers(int** pp, int& ref, int&& rref) { **pp = ref + rref; }

struct alignas(16) Aligned {
  alignas(8) char data[16];
  // decltype(auto) keeps the reference, so callers can write to data[0]; plain auto would return a
  // copy.
  decltype(auto) first() { return (data[0]); }
};

template <>
struct std::hash<Point> {
  std::size_t operator()(const Point& p) const noexcept {
    // The shift makes swapped coordinates hash differently in general. flags are left out, so
    // points that differ only there collide but still compare unequal.
    return std::hash<double>{}(p.x) ^ (std::hash<double>{}(p.y) << 1);
  }
};

consteval int compile_time() { return 1; }
// constinit requires initialisation at compile time but leaves the variable writable.
constinit int initialised = compile_time();

namespace outer {
// Being inline, v2 exposes its names in outer, so outer::value finds this one.
inline namespace v2 {
int value = 2;
}
}  // namespace outer

#ifdef SAMPLE_EXTRA
int extra() {
  return outer::value;  // note
}
#endif
/// Doc comment for the next function.
/** Doxygen @brief and @param text. */
int documented(int /*unused*/) { return 0; }
