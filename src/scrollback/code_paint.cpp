#include "scrollback/code_paint.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/utf8.hpp"
#include "config/theme_quantize.hpp"
#include "textmate/registry.hpp"

namespace scrollback::code_paint {

namespace {

using termui::Color;
using termui::Modifier;
using termui::Span;
using termui::Style;

// Palette entries this painter uses.
constexpr std::size_t kCodeBackground = 1;
constexpr std::size_t kMutedText = 7;    // whitespace, plain words
constexpr std::size_t kDimText = 8;      // indents, gutters, comments, punctuation
constexpr std::size_t kLiveAccent = 10;  // keywords
constexpr std::size_t kSuccess = 12;     // numbers
constexpr std::size_t kWarning = 13;     // strings, shell prompts and commands
constexpr std::size_t kError = 14;       // failing output lines
constexpr std::size_t kCodeAccent = 17;  // type names, paths

Span colored(std::string text, Color fg, Color bg, Modifier add = Modifier::None) {
  Style style;
  style.fg = fg;
  style.bg = bg;
  style.add_modifier = add;
  return Span(std::move(text), style);
}

// Moves `spans` onto the end of `out` (a tokenized line can hold a span per
// byte, so no copying).
void append_spans(std::vector<Span>& out, std::vector<Span> spans) {
  if (out.empty()) {
    out = std::move(spans);
    return;
  }
  out.reserve(out.size() + spans.size());
  std::move(spans.begin(), spans.end(), std::back_inserter(out));
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_comment_line(std::string_view text) {
  std::string_view t = utf8::trim_start(text);
  for (std::string_view p : {"//", "#", "*", "/*"}) {
    if (t.starts_with(p)) return true;
  }
  return t.starts_with("-- ") || t.starts_with(";;;");
}

}  // namespace

std::vector<Span> builtin_tokenize(std::string_view text, const theme::Theme& theme, Color bg) {
  std::vector<Span> out;
  if (text.empty()) {
    out.push_back(colored("", theme.slot(kMutedText), bg));
    return out;
  }
  if (is_comment_line(text)) {
    out.push_back(colored(std::string(text), theme.slot(kDimText), bg));
    return out;
  }
  auto char_at = [&](std::size_t i, std::size_t& next) {
    next = i;
    return utf8::decode(text, next);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = 0;
    const char32_t c = char_at(i, next);
    std::size_t end = next;
    std::size_t slot = kDimText;
    if (utf8::is_white_space(c)) {
      end = text.size() - utf8::trim_start(text.substr(i)).size();
      slot = kMutedText;
    } else if (c == '"' || c == '\'' || c == '`') {
      // To the same quote, inclusive; a backslash skips the character after it.
      bool closed = false;
      while (end < text.size() && !closed) {
        std::size_t n = 0;
        const char32_t d = char_at(end, n);
        if (d == '\\' && n < text.size()) {
          char_at(n, n);
        } else if (d == c) {
          closed = true;
        }
        end = n;
      }
      slot = kWarning;
    } else if (ascii_digit(c)) {
      while (end < text.size() &&
             (ascii_letter(static_cast<unsigned char>(text[end])) ||
              ascii_digit(static_cast<unsigned char>(text[end])) || text[end] == '.' || text[end] == '_')) {
        ++end;
      }
      slot = kSuccess;
    } else if (ascii_letter(c) || c == '$' || c == '_') {
      while (end < text.size() &&
             (ascii_letter(static_cast<unsigned char>(text[end])) ||
              ascii_digit(static_cast<unsigned char>(text[end])) || text[end] == '$' || text[end] == '_')) {
        ++end;
      }
      std::string_view word = text.substr(i, end - i);
      slot = is_keyword(word) ? kLiveAccent : is_type_word(word) ? kCodeAccent : kMutedText;
    } else if (c == '/' || (c == '.' && next < text.size() && (text[next] == '.' || text[next] == '/'))) {
      while (end < text.size()) {
        std::size_t n = 0;
        const char32_t d = char_at(end, n);
        if (utf8::is_white_space(d) || d == '"' || d == '\'' || d == '(' || d == ')' || d == ',') break;
        end = n;
      }
      slot = kCodeAccent;
    }
    out.push_back(colored(std::string(text.substr(i, end - i)), theme.slot(slot), bg));
    i = end;
  }
  return out;
}

namespace {

// Highlighted lines by (token, background, colour level, text). Two
// generations bound the memory: a full current one becomes the previous one,
// and a hit in the previous one moves back.
class HighlightCache {
 public:
  using Value = std::optional<std::vector<Span>>;

  const Value* find(std::string_view key) {
    if (auto it = current_.find(key); it != current_.end()) return &it->second;
    auto it = previous_.find(key);
    if (it == previous_.end()) return nullptr;
    Value v = std::move(it->second);
    previous_.erase(it);
    return &insert(key, std::move(v));
  }
  const Value& insert(std::string_view key, Value value) {
    if (current_.size() >= kGeneration) {
      // The cleared map keeps its buckets for the next generation.
      std::swap(previous_, current_);
      current_.clear();
    }
    return current_.insert_or_assign(std::string(key), std::move(value)).first->second;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Value, Hash, std::equal_to<>>;
  static constexpr std::size_t kGeneration = 4096;
  Map current_;
  Map previous_;
};

// Writes the cache key into `key`, reusing its storage from call to call.
void cache_key(std::string& key, std::string_view text, std::optional<std::string_view> token, Color bg,
               std::uint8_t level) {
  key.clear();
  key += token ? '1' : '0';
  if (token) key += *token;
  key += '\0';
  key += static_cast<char>(bg.kind);
  key += static_cast<char>(bg.v0);
  key += static_cast<char>(bg.g);
  key += static_cast<char>(bg.b);
  key += static_cast<char>(level);
  key += text;
}

std::optional<std::vector<Span>> highlight_uncached(std::string_view text, std::optional<std::string_view> token,
                                                    Color bg, std::uint8_t level) {
  const syn::Engine& engine = syn::ENGINE.get();
  if (!engine.theme) return std::nullopt;
  const textmate::Syntax& syntax = syn::pick_syntax(*engine.syntaxes, token);
  textmate::LineHighlighter highlighter(*engine.syntaxes, syntax, *engine.theme);

  std::string owned;
  if (text.empty() || text.back() != '\n') {
    owned.reserve(text.size() + 1);
    owned.append(text).push_back('\n');
    text = owned;
  }
  std::vector<Span> spans;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl - start + 1);
    start = nl + 1;
    auto pieces = highlighter.highlight_line(line);
    if (!pieces) return std::nullopt;
    for (const auto& piece : *pieces) {
      std::string_view t = piece.text;
      while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.remove_suffix(1);
      if (t.empty()) continue;
      const auto& fg = piece.style.foreground;
      Modifier add = Modifier::None;
      if (piece.style.font_style & textmate::font_style::bold) add |= Modifier::Bold;
      if (piece.style.font_style & textmate::font_style::italic) add |= Modifier::Italic;
      spans.push_back(
          colored(std::string(t), theme_quantize::quantize_to(Color::rgb(fg.r, fg.g, fg.b), level), bg, add));
    }
  }
  if (spans.empty()) return std::nullopt;
  return spans;
}

// The cache of highlighted lines, the keys handed to the worker and not yet
// done, and the engine's lock (it serves one thread at a time). Painting
// takes only the cache's lock, which nobody holds while highlighting.
struct HighlightState {
  std::mutex cache_mutex;
  HighlightCache cache;
  std::unordered_set<std::string> requested;
  std::mutex engine_mutex;
};

HighlightState& highlight_state() {
  static HighlightState state;
  return state;
}

// Set once the interface paints plain text rather than wait for a highlight.
std::atomic<bool> g_background{false};
// The worker thread highlights for itself, never handing work on.
thread_local bool t_on_worker = false;
// Lines this thread painted plain because their highlight was pending.
thread_local std::size_t t_plain_lines = 0;
// Some queued highlight finished since the interface last asked.
std::atomic<bool> g_finished{false};

// Highlights `text` on this thread, one thread at a time.
HighlightCache::Value highlight_with_engine(HighlightState& state, std::string_view text,
                                            std::optional<std::string_view> token, Color bg, std::uint8_t level) {
  std::lock_guard engine(state.engine_mutex);
  return highlight_uncached(text, token, bg, level);
}

void store(HighlightState& state, const std::string& key, HighlightCache::Value spans) {
  std::lock_guard lock(state.cache_mutex);
  state.requested.erase(key);
  state.cache.insert(key, std::move(spans));
}

// Tool-body lines waiting for their highlight, and the thread that gives
// it, one line at a time.
class AheadWorker {
 public:
  static AheadWorker& get() {
    static AheadWorker worker;
    return worker;
  }

  void add(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
  }

  bool pending() {
    std::lock_guard lock(mutex_);
    return !jobs_.empty() || busy_;
  }

  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return jobs_.empty() && !busy_; });
  }

 private:
  // What the thread uses is built first, so it outlives the thread.
  AheadWorker() {
    syn::ENGINE.get();
    highlight_state();
    thread_ = std::thread([this] { run(); });
  }
  ~AheadWorker() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void run() {
    t_on_worker = true;
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      job();
      g_finished = true;
      lock.lock();
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

enum class Highlighted { Done, Failed, Pending };

// Appends the highlighted spans of `text` to `out`, copied straight from the
// cache into the painted line. Failed leaves `out` as it was. Pending (only
// once background highlighting is on, off the worker): the line went to the
// worker and `out` is unchanged.
Highlighted append_highlighted(std::vector<Span>& out, std::string_view text, std::optional<std::string_view> token,
                               Color bg) {
  // A line past the highlighter's cap fails at once; it is not worth a cache
  // entry or a trip to the worker.
  static const std::size_t kMaxLineBytes = textmate::Limits{}.max_line_bytes;
  if (text.size() >= kMaxLineBytes && text.find('\n') == std::string_view::npos) return Highlighted::Failed;
  const bool defer = g_background && !t_on_worker;
  if (text.size() >= kMaxLineBytes && defer) return Highlighted::Failed;
  const std::uint8_t level = theme_quantize::color_level();
  HighlightState& state = highlight_state();
  auto copy_out = [&](const HighlightCache::Value& spans) {
    if (!spans) return Highlighted::Failed;
    out.insert(out.end(), spans->begin(), spans->end());
    return Highlighted::Done;
  };
  if (text.size() >= kMaxLineBytes) {
    auto spans = highlight_with_engine(state, text, token, bg, level);
    if (!spans) return Highlighted::Failed;
    append_spans(out, std::move(*spans));
    return Highlighted::Done;
  }
  thread_local std::string key;  // reused from call to call
  cache_key(key, text, token, bg, level);
  {
    std::lock_guard lock(state.cache_mutex);
    if (const HighlightCache::Value* spans = state.cache.find(key)) return copy_out(*spans);
    if (defer) {
      ++t_plain_lines;
      if (!state.requested.insert(key).second) return Highlighted::Pending;
    }
  }
  if (defer) {
    AheadWorker::get().add([key = key, text = std::string(text),
                            token = token ? std::optional<std::string>(*token) : std::nullopt, bg, level,
                            &state] { store(state, key, highlight_with_engine(state, text, token, bg, level)); });
    return Highlighted::Pending;
  }
  HighlightCache::Value spans = highlight_with_engine(state, text, token, bg, level);
  const Highlighted result = copy_out(spans);
  store(state, key, std::move(spans));
  return result;
}

// The highlighted spans of `text`; while its highlight is pending the text
// as one plain span; the built-in tokenizer's when the text is blank or
// highlighting fails. Appended to `out`.
void append_code_spans(std::vector<Span>& out, std::string_view text, const theme::Theme& theme, Color bg,
                       std::optional<std::string_view> token) {
  if (!utf8::trim(text).empty()) {
    switch (append_highlighted(out, text, token, bg)) {
      case Highlighted::Done:
        return;
      case Highlighted::Pending:
        out.push_back(colored(std::string(text), theme.slot(kMutedText), bg));
        return;
      case Highlighted::Failed:
        break;
    }
  }
  append_spans(out, builtin_tokenize(text, theme, bg));
}

}  // namespace

void highlight_ahead(std::vector<std::string> lines, BodyKind kind, std::optional<std::string_view> token,
                     const theme::Theme& theme) {
  std::optional<std::string> owned = token ? std::optional<std::string>(*token) : std::nullopt;
  for (std::string& line : lines) {
    AheadWorker::get().add([line = std::move(line), kind, owned, theme] {
      if (kind == BodyKind::Read) {
        paint_read_line_lang(line, theme, owned);
      } else {
        paint_shell_line(line, theme);
      }
    });
  }
}

void wait_for_highlight_ahead() { AheadWorker::get().wait_idle(); }

void set_background_highlighting(bool on) {
  if (on) AheadWorker::get();
  g_background = on;
}

// The worker raises `g_finished` before it leaves a job, so it is read after
// the worker's state: a job ended in between is seen by one or the other.
bool highlight_pending() { return g_background && (AheadWorker::get().pending() || g_finished); }

bool take_highlight_finished() { return g_finished.exchange(false); }

std::size_t plain_painted_lines() { return t_plain_lines; }

namespace syn {

const LazyEngine ENGINE;

Engine::Engine()
    : syntaxes(textmate::Registry::load_defaults()),
      themes(std::make_unique<textmate::ThemeSet>(textmate::ThemeSet::load_defaults())),
      theme(pick_theme(*themes)) {}

Engine::~Engine() = default;

const Engine& LazyEngine::get() const {
  static const Engine engine;  // initialised once, even under concurrent first use
  return engine;
}

const textmate::Theme* pick_theme(const textmate::ThemeSet& themes) {
  for (std::string_view name : {"base16-ocean.dark", "InspiredGitHub"}) {
    if (const textmate::Theme* t = themes.get(name)) return t;
  }
  return themes.themes().empty() ? nullptr : &themes.themes().front();
}

const textmate::Syntax& pick_syntax(const textmate::Registry& syntaxes, std::optional<std::string_view> token) {
  // By token: a file extension first, then a name or alias.
  if (token) {
    if (const auto* s = syntaxes.find_syntax_by_token(*token)) return *s;
  }
  if (const auto* s = syntaxes.find_syntax_by_extension("rs")) return *s;
  return syntaxes.plain_text();
}

}  // namespace syn

std::vector<Span> highlight_code_spans(std::string_view text, const theme::Theme& theme, Color background,
                                       std::optional<std::string_view> token) {
  std::vector<Span> spans;
  append_code_spans(spans, text, theme, background, token);
  return spans;
}

termui::Line paint_read_line_lang(std::string_view line, const theme::Theme& theme,
                                  std::optional<std::string_view> token) {
  const Color bg = theme.slot(kCodeBackground);
  termui::Line out;
  auto [indent, rest] = split_indent(line);
  if (!indent.empty()) out.spans.push_back(colored(std::move(indent), theme.slot(kDimText), bg));

  std::size_t gutter = 0;
  if (rest.starts_with("│ ")) {
    gutter = std::string_view("│ ").size();
  } else if (rest.starts_with("│")) {
    gutter = std::string_view("│").size();
  } else {
    std::size_t digits = 0;
    while (digits < rest.size() && ascii_digit(static_cast<unsigned char>(rest[digits]))) ++digits;
    if (digits > 0 && digits < rest.size() && rest[digits] == '|') {
      gutter = digits + 1;
      if (gutter < rest.size() && rest[gutter] == ' ') ++gutter;
    }
  }
  if (gutter > 0) {
    out.spans.push_back(colored(std::string(rest.substr(0, gutter)), theme.slot(kDimText), bg));
    rest.remove_prefix(gutter);
  }
  append_code_spans(out.spans, rest, theme, bg, token);
  return out;
}

termui::Line paint_shell_line(std::string_view line, const theme::Theme& theme) {
  const Color bg = theme.slot(kCodeBackground);
  termui::Line out;
  auto [indent, rest] = split_indent(line);
  if (!indent.empty()) out.spans.push_back(colored(std::move(indent), theme.slot(kDimText), bg));

  if (rest.starts_with("$ ") || rest.starts_with("! ")) {
    out.spans.push_back(colored(std::string(rest.substr(0, 2)), theme.slot(kWarning), bg, Modifier::Bold));
    rest.remove_prefix(2);
    auto [space, after_space] = split_indent(rest);
    if (!space.empty()) out.spans.push_back(colored(std::move(space), theme.slot(kDimText), bg));
    std::size_t word = 0;
    while (word < after_space.size()) {
      std::size_t next = word;
      if (utf8::is_white_space(utf8::decode(after_space, next))) break;
      word = next;
    }
    if (word > 0) {
      out.spans.push_back(colored(std::string(after_space.substr(0, word)), theme.slot(kWarning), bg, Modifier::Bold));
    }
    append_code_spans(out.spans, after_space.substr(word), theme, bg, "bash");
    return out;
  }

  const std::string lower = utf8::ascii_lower(rest);
  for (std::string_view needle : {"error:", "error ", "failed", "panic", "denied", "fatal"}) {
    if (lower.find(needle) != std::string::npos) {
      out.spans.push_back(colored(std::string(rest), theme.slot(kError), bg));
      return out;
    }
  }
  append_code_spans(out.spans, rest, theme, bg, "bash");
  return out;
}

std::pair<std::string, std::string_view> split_indent(std::string_view line) {
  const std::string_view rest = utf8::trim_start(line);
  return {std::string(line.substr(0, line.size() - rest.size())), rest};
}

bool is_keyword(std::string_view word) {
  static constexpr std::string_view kKeywords[] = {
      "fn",     "if",     "Ok",     "go",      "in",      "as",       "is",       "or",        "let",
      "mut",    "pub",    "use",    "mod",     "for",     "Err",      "def",      "var",       "try",
      "new",    "and",    "not",    "enum",    "impl",    "else",     "loop",     "self",      "Self",
      "true",   "null",   "None",   "Some",    "from",    "type",     "this",     "func",      "chan",
      "case",   "with",   "const",  "trait",   "match",   "while",    "async",    "await",     "false",
      "class",  "catch",  "throw",  "defer",   "break",   "yield",    "struct",   "return",    "import",
      "export", "select", "switch", "extends", "package", "function", "continue", "interface",
  };
  for (std::string_view k : kKeywords) {
    if (k == word) return true;
  }
  return false;
}

bool is_type_word(std::string_view word) {
  if (word.size() < 2 || word[0] < 'A' || word[0] > 'Z') return false;
  for (char c : word) {
    if (!ascii_letter(static_cast<unsigned char>(c)) && !ascii_digit(static_cast<unsigned char>(c)) && c != '_') {
      return false;
    }
  }
  return true;
}

std::optional<std::string_view> lang_from_path_or_spine(std::string_view text) {
  // Longer needles come before the shorter ones they contain.
  static constexpr std::pair<std::string_view, std::string_view> kNeedles[] = {
      {".rs", "rs"},    {".tsx", "tsx"},   {".ts", "ts"},     {".jsx", "jsx"},  {".json", "json"},   {".js", "js"},
      {".py", "py"},    {".go", "go"},     {".java", "java"}, {".kt", "kt"},    {".swift", "swift"}, {".rb", "rb"},
      {".php", "php"},  {".cpp", "cpp"},   {".cc", "cpp"},    {".css", "css"},  {".cs", "cs"},       {".c", "c"},
      {".hpp", "cpp"},  {".html", "html"}, {".h", "c"},       {".md", "md"},    {".toml", "toml"},   {".yaml", "yaml"},
      {".yml", "yaml"}, {".sh", "sh"},     {".bash", "bash"}, {".zsh", "bash"}, {".sql", "sql"},     {".scss", "scss"},
  };
  const std::string lower = utf8::ascii_lower(text);
  for (const auto& [needle, token] : kNeedles) {
    if (lower.find(needle) != std::string::npos) return token;
  }
  return std::nullopt;
}

}  // namespace scrollback::code_paint
