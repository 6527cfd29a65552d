// Highlighting throughput on real files of this machine, next to batcat on
// the same files.
//
//   Cold        engine built in every iteration, then every line highlighted
//               with a fresh highlighter, as the journal paints file reads
//   Warm        engine built once, then every line highlighted with a fresh
//               highlighter (the engine as a running session has it)
//   WholeFile   engine built, then one highlighter over the file (state
//               carried from line to line, as batcat works)
//   Process     our highlighter and batcat (--color=always --paging=never
//               --style=plain) as whole processes on the same file: processor
//               time of each, and batcat's over ours ("x_batcat")
//   Reference   the reference TextMate engine (vscode-textmate in node, from
//               grammars/node_modules), warm, each line from the initial state
//   Reject      the engine refusing a pathological line
//   Adversarial a 4,000-byte line built to be slow, per grammar (ms per line;
//               "failed" when the built-in tokenizer takes over)
//
// Samples: real files of this machine, a generated TypeScript module, and the
// reference comparison's sample of every language repeated to 3,000 lines,
// and (as a whole process only) its C++ sample indented past 1,000 bytes.
// Each in-process benchmark reports lines per second ("lines/s").

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "textmate/registry.hpp"

namespace fs = std::filesystem;

extern char** environ;

namespace {

// Whole-process runs of each side per sample.
constexpr int kProcessRuns = 5;
// Processor time each in-process benchmark runs for at least, so that a
// figure holds on a busy machine.
constexpr double kMinSeconds = 2.0;

struct Sample {
  std::string name;
  std::string token;  // the language token the journal would use
  fs::path path;
  std::vector<std::string> lines;  // each with its line break
};

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find('\n', i);
    j = j == std::string::npos ? text.size() : j + 1;
    lines.push_back(text.substr(i, j - i));
    if (lines.back().back() != '\n') lines.back() += '\n';
    i = j;
  }
  return lines;
}

// The largest file under `dir` whose name ends in `suffix`.
fs::path largest(const fs::path& dir, const std::string& suffix) {
  fs::path best;
  std::uintmax_t best_size = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& p = it->path();
    const std::string name = p.filename().string();
    if (!it->is_regular_file(ec) || name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    if (auto size = it->file_size(ec); !ec && size > best_size) {
      best = p;
      best_size = size;
    }
  }
  return best;
}

fs::path first_existing(std::initializer_list<const char*> globs_dirs, const std::string& suffix) {
  for (const char* d : globs_dirs) {
    std::error_code ec;
    if (fs::is_directory(d, ec)) {
      fs::path p = largest(d, suffix);
      if (!p.empty()) return p;
    }
  }
  return {};
}

// A TypeScript module of about 6,000 lines: declarations, generics, classes,
// template strings, comments and control flow, varied by a fixed seed.
fs::path generate_typescript() {
  fs::path path = fs::temp_directory_path() / "quorle-textmate-bench.ts";
  std::ofstream out(path);
  std::mt19937 rng(7);
  auto pick = [&](std::initializer_list<const char*> words) {
    return *(words.begin() + static_cast<long>(rng() % words.size()));
  };
  out << "// Generated for the highlighting benchmark.\nimport { readFile } from \"node:fs/promises\";\n\n";
  for (int i = 0; out.tellp() < 200'000; ++i) {
    const char* type = pick({"string", "number", "boolean", "Date", "Map<string, number>", "unknown"});
    out << "/**\n * Record " << i << " keeps a " << type << " and its history.\n * @param value the first value\n */\n";
    out << "export interface Record" << i << "<T extends " << type << " = " << type << "> {\n";
    out << "  readonly id: `rec-${number}`;\n  value: T;\n  history?: Array<[Date, T]>;\n}\n\n";
    out << "export enum State" << i << " { Idle = \"idle\", Busy = 1 << " << (i % 8) << ", Done }\n\n";
    out << "@" << pick({"sealed", "logged", "cached"}) << "\nexport class Store" << i
        << "<T> implements Iterable<T> {\n";
    out << "  private readonly items = new Map<string, T>();\n  static #count = 0;\n\n";
    out << "  constructor(private readonly name: string, public limit = " << (rng() % 1000) << ") {}\n\n";
    out << "  async load(path: string): Promise<void> {\n    const text = await readFile(path, \"utf8\");\n";
    out << "    for (const [key, raw] of Object.entries(JSON.parse(text) as Record<string, T>)) {\n";
    out << "      if (this.items.size >= this.limit) break; // full\n      this.items.set(key, raw);\n    }\n  }\n\n";
    out << "  get(key: string): T | undefined {\n    return this.items.get(key) ?? undefined;\n  }\n\n";
    out << "  *[Symbol.iterator](): Iterator<T> {\n    yield* this.items.values();\n  }\n\n";
    out << "  describe = (): string => `${this.name}: ${this.items.size}/${this.limit} (${Store" << i
        << ".#count++})`;\n}\n\n";
    out << "export function pick" << i << "<K extends keyof Record" << i << ">(r: Record" << i << ", k: K): Record" << i
        << "[K] {\n  const re = /^(rec)-(\\d+)$/g;\n";
    out << "  switch (typeof r[k]) {\n    case \"string\": return re.test(String(r[k])) ? r[k] : r[k];\n";
    out << "    default: return r[k];\n  }\n}\n\n";
  }
  return path;
}

struct Samples {
  std::vector<Sample> list;
  Sample long_lines;  // run only as a whole process: one pass takes seconds
  fs::path generated;

  Samples() {
    if (fs::path p = first_existing({"/usr/include/c++"}, ".h"); !p.empty()) {
      auto lines = read_lines(p);
      // ".h" is C to the journal; batcat reads it as C++, so both grammars run.
      list.push_back({"cxx_header_as_c", "c", p, lines});
      list.push_back({"cxx_header_as_cpp", "cpp", p, lines});
    }
    if (fs::path p = first_existing(
            {"/usr/lib/python3.13", "/usr/lib/python3.12", "/usr/lib/python3.11", "/usr/lib/python3"}, ".py");
        !p.empty()) {
      list.push_back({"python", "py", p, read_lines(p)});
    }
    generated = generate_typescript();
    list.push_back({"typescript", "ts", generated, read_lines(generated)});
    // The comparison samples, each repeated to a size where batcat's start-up
    // does not dominate.
    const fs::path corpus = fs::path(QUORLE_SOURCE_DIR) / "tests/textmate/corpus";
    std::error_code ec;
    fs::create_directories(repeated_dir, ec);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(corpus, ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      const auto one = read_lines(f);
      if (one.empty()) continue;
      std::vector<std::string> lines;
      while (lines.size() < 3000) lines.insert(lines.end(), one.begin(), one.end());
      const fs::path path = repeated_dir / f.filename();
      std::ofstream out(path, std::ios::binary);
      for (const auto& l : lines) out << l;
      list.push_back({"sample_" + f.stem().string(), f.extension().string().substr(1), path, lines});
    }
    // The C++ sample with every line indented past 1,000 bytes, as deeply
    // nested code is: each line's search starts far from its text.
    const auto cpp = read_lines(corpus / "cpp.cpp");
    std::vector<std::string> indented;
    for (std::size_t i = 0; i < cpp.size(); ++i) {
      indented.push_back(cpp[i] == "\n" ? cpp[i] : std::string(1000 + (i * 7) % 17, ' ') + cpp[i]);
    }
    const fs::path path = repeated_dir / "cpp_indented.cpp";
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : indented) out << l;
    long_lines = {"sample_cpp_indented", "cpp", path, indented};
  }
  ~Samples() {
    std::error_code ec;
    fs::remove(generated, ec);
    fs::remove_all(repeated_dir, ec);
  }
  fs::path repeated_dir = fs::temp_directory_path() / "quorle-textmate-bench-samples";
};

const Samples& samples() {
  static const Samples s;
  return s;
}

void set_rate(benchmark::State& state, std::size_t lines) {
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(lines);
}

void Cold(benchmark::State& state, const Sample& s) {
  for (auto _ : state) {
    auto registry = textmate::Registry::load_defaults();
    auto themes = textmate::ThemeSet::load_defaults();
    const textmate::Theme& theme = *themes.get("base16-ocean.dark");
    const textmate::Syntax& syntax = *registry->find_syntax_by_extension(s.token);
    std::size_t failed = 0;
    for (const auto& line : s.lines) {
      textmate::LineHighlighter h(*registry, syntax, theme);
      auto pieces = h.highlight_line(line);
      failed += pieces ? 0 : 1;
      benchmark::DoNotOptimize(pieces);
    }
    state.counters["failed"] = static_cast<double>(failed);
  }
  set_rate(state, s.lines.size());
}

void Warm(benchmark::State& state, const Sample& s) {
  auto registry = textmate::Registry::load_defaults();
  auto themes = textmate::ThemeSet::load_defaults();
  const textmate::Theme& theme = *themes.get("base16-ocean.dark");
  const textmate::Syntax& syntax = *registry->find_syntax_by_extension(s.token);
  for (const auto& line : s.lines) textmate::LineHighlighter(*registry, syntax, theme).highlight_line(line);
  for (auto _ : state) {
    for (const auto& line : s.lines) {
      textmate::LineHighlighter h(*registry, syntax, theme);
      benchmark::DoNotOptimize(h.highlight_line(line));
    }
  }
  set_rate(state, s.lines.size());
}

void WholeFile(benchmark::State& state, const Sample& s) {
  for (auto _ : state) {
    auto registry = textmate::Registry::load_defaults();
    auto themes = textmate::ThemeSet::load_defaults();
    textmate::LineHighlighter h(*registry, *registry->find_syntax_by_extension(s.token),
                                *themes.get("base16-ocean.dark"));
    for (const auto& line : s.lines) benchmark::DoNotOptimize(h.highlight_line(line));
  }
  set_rate(state, s.lines.size());
}

// Runs `argv` with standard output to /dev/null and returns the processor
// time (user + system) the process used; negative when it failed.
double child_cpu_seconds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Our highlighter and batcat as whole processes on the same file, one after
// the other in every iteration. The time reported is our process's processor
// time; "x_batcat" is batcat's processor time over ours (above 1: we are
// faster).
void Process(benchmark::State& state, const Sample& s) {
  if (child_cpu_seconds({"batcat", "--version"}) < 0) {
    state.SkipWithError("batcat is not installed");
    return;
  }
  const std::vector<std::string> ours = {QUORLE_HIGHLIGHT_BIN, s.token, s.path.string()};
  const std::vector<std::string> theirs = {"batcat", "--color=always", "--paging=never", "--style=plain",
                                           s.path.string()};
  double our_total = 0;
  double their_total = 0;
  for (auto _ : state) {
    const double mine = child_cpu_seconds(ours);
    const double batcat = child_cpu_seconds(theirs);
    if (mine < 0 || batcat < 0) {
      state.SkipWithError("a highlighting process failed");
      return;
    }
    state.SetIterationTime(mine);
    our_total += mine;
    their_total += batcat;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_cpu_ms"] = our_total / n * 1e3;
  state.counters["batcat_cpu_ms"] = their_total / n * 1e3;
  state.counters["x_batcat"] = their_total / our_total;
  state.counters["lines"] = static_cast<double>(s.lines.size());
}

void Reference(benchmark::State& state, const Sample& s) {
  const fs::path source = QUORLE_SOURCE_DIR;
  const std::string cmd = "node '" + (source / "tests/textmate/reference/tokenize.mjs").string() + "' --grammars '" +
                          (source / "grammars").string() + "' --theme '" +
                          (source / "lib/textmate/themes/base16-ocean.dark.json").string() + "' --bench 2 --as " +
                          s.token + " '" + s.path.string() + "' 2>/dev/null";
  for (auto _ : state) {
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (!pipe || pclose(pipe) != 0) {
      state.SkipWithError("node or the reference packages are missing");
      return;
    }
    // {"<file>": lines per second}
    const auto colon = out.rfind(':');
    state.counters["lines/s"] = colon == std::string::npos ? 0.0 : std::atof(out.c_str() + colon + 1);
  }
}

void Adversarial(benchmark::State& state, const std::string& token, const std::string& line) {
  auto registry = textmate::Registry::load_defaults();
  auto themes = textmate::ThemeSet::load_defaults();
  const auto& syntax = *registry->find_syntax_by_extension(token);
  const auto& theme = *themes.get("base16-ocean.dark");
  textmate::LineHighlighter(*registry, syntax, theme).highlight_line("x\n");  // compiles the grammar
  double failed = 0;
  for (auto _ : state) {
    textmate::LineHighlighter h(*registry, syntax, theme);
    auto pieces = h.highlight_line(line);
    failed = pieces ? 0 : 1;
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["failed"] = failed;
}

void Reject(benchmark::State& state, const std::string& line) {
  auto registry = textmate::Registry::load_defaults();
  auto themes = textmate::ThemeSet::load_defaults();
  const auto& syntax = *registry->find_syntax_by_extension("ts");
  for (auto _ : state) {
    textmate::LineHighlighter h(*registry, syntax, *themes.get("base16-ocean.dark"));
    auto pieces = h.highlight_line(line);
    if (pieces) state.SkipWithError("a pathological line was highlighted");
    benchmark::DoNotOptimize(pieces);
  }
}

const bool registered = [] {
  for (const auto& s : samples().list) {
    benchmark::RegisterBenchmark(("Cold/" + s.name).c_str(), Cold, s)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds);
    benchmark::RegisterBenchmark(("Warm/" + s.name).c_str(), Warm, s)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds);
    benchmark::RegisterBenchmark(("WholeFile/" + s.name).c_str(), WholeFile, s)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds);
    benchmark::RegisterBenchmark(("Process/" + s.name).c_str(), Process, s)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(kProcessRuns);
    benchmark::RegisterBenchmark(("Reference/" + s.name).c_str(), Reference, s)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark(("Process/" + samples().long_lines.name).c_str(), Process, samples().long_lines)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(kProcessRuns);
  const std::string parens(4000, '(');
  const std::string brackets(4000, '[');
  const std::string spaces = std::string(4000, ' ') + "x";
  const std::string stars = "/*" + std::string(3998, '*');
  const std::string calls = [] {
    std::string s;
    while (s.size() < 3990) s += "f(x";
    return s;
  }();
  for (const char* token : {"c", "cpp", "ts", "rs", "py", "sh", "md", "yaml", "php", "rb", "css", "html"}) {
    for (const auto& [kind, text] :
         {std::pair{"parens", &parens}, std::pair{"brackets", &brackets}, std::pair{"spaces", &spaces},
          std::pair{"stars", &stars}, std::pair{"calls", &calls}}) {
      benchmark::RegisterBenchmark(("Adversarial/" + std::string(token) + "/" + kind).c_str(), Adversarial,
                                   std::string(token), *text + "\n")
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("Reject/1MB_line", Reject, std::string(1 << 20, 'x') + "\n");
  benchmark::RegisterBenchmark("Reject/100000_brackets", Reject, std::string(100'000, '[') + "\n");
  benchmark::RegisterBenchmark("Reject/4096_nested_parens", Reject,
                               std::string(4096, '(') + std::string(4096, ')') + "\n");
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
