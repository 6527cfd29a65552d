// Canonical tool labels. Every label test of the journal runs on the
// densified label, so this runs several times per tool block and frame.

#include <charconv>
#include <optional>

#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "journal/journal_format.hpp"

namespace journal_format {
namespace {

using strings::contains;
using strings::equals_any;
using strings::starts_with_any;

constexpr std::string_view kSep = " · ";

std::string_view strip_decorations(std::string_view s) {
  s = utf8::trim(s);
  // Each glyph gets one turn, in this order, before the spinner frames are tried.
  for (std::string_view glyph : {"◆", "◇", "●", "│", "▸", "|"}) s = strings::strip_prefix_run(s, glyph);
  s = utf8::trim(strings::strip_leading_any(s, model::SPINNER_FRAMES));
  while (s.ends_with("…")) s.remove_suffix(std::string_view("…").size());
  while (s.ends_with("...")) s.remove_suffix(3);
  // Removing the dots can expose spaces before them, hence one more trim.
  return utf8::trim(s);
}

// Steps by decoded code point, so white space outside ASCII counts too. Returns the size of `s`
// when only white space is left.
std::size_t skip_white_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t next = i;
    if (!utf8::is_white_space(utf8::decode(s, next))) break;
    i = next;
  }
  return i;
}

std::size_t find_white_space(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t next = i;
    if (utf8::is_white_space(utf8::decode(s, next))) return i;
    i = next;
  }
  return s.size();
}

// The password after "-p" of an sshpass command becomes "***".
void mask_sshpass_password(std::string& s) {
  const std::size_t tool = s.find("sshpass");
  if (tool == std::string::npos) return;
  const std::size_t flag = s.find("-p", tool);
  if (flag == std::string::npos) return;
  // The password may touch the flag or follow it after spaces, so "-pabc" and "-p abc" both start
  // at the "a".
  const std::size_t start = skip_white_space(s, flag + 2);
  if (start >= s.size()) return;
  std::size_t end;
  const char first = s[start];
  // A quoted password may hold spaces, so it runs to the matching quote, and the quotes are
  // replaced with it. Without a closing quote the whole rest of the label is masked.
  if (first == '"' || first == '\'') {
    const std::size_t close = s.find(first, start + 1);
    end = close == std::string::npos ? s.size() : close + 1;
  } else {
    end = find_white_space(s, start);
  }
  if (end > start) s.replace(start, end - start, "***");
}

// An "@" is enough by itself. Otherwise the word needs a dot and may hold only ASCII letters,
// digits, dots and hyphens, so "build.example" passes and "src/a.rs" fails at the slash.
bool is_host_word(std::string_view w) {
  if (contains(w, "@")) return true;
  if (!contains(w, ".")) return false;
  for (char c : w) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '@';
    if (!ok) return false;
  }
  return true;
}

// Long ssh commands shrink to their target ("Run ssh user@host").
void shorten_ssh_command(std::string& s) {
  // An sshpass command is shortened at any length, a plain ssh command only from 49 bytes on.
  if (!contains(s, "sshpass") && !(contains(s, "ssh ") && s.size() >= 49)) return;
  // The verb is not canonical yet at this point, so both spellings have to be accepted.
  if (!s.starts_with("Run ") && !s.starts_with("Bash ")) return;
  // The first word that looks like a host wins; when there is none, the label stays as it is.
  for (std::string_view word : strings::split_white_space(s)) {
    if (is_host_word(word)) {
      s = "Run ssh " + std::string(word);
      return;
    }
  }
}

// Looks anywhere inside the key and ignores case, so "MY_TOKEN_2" counts, while "_key" must stand
// at its end.
bool is_secret_key(std::string_view key) {
  const std::string lower = utf8::ascii_lower(key);
  return strings::contains_any(lower, {"token", "secret", "password", "passwd", "api_key", "apikey", "auth"}) ||
         lower.ends_with("_key");
}

// KEY=value words with a secret-looking key show "***" as their value.
void mask_assignments(std::string& s) {
  // A label without "=" returns untouched. In others, joining the words again folds each run of
  // white space to one space; the " · " separator survives because its dot is a word of its own.
  if (!contains(s, "=")) return;
  std::string out;
  out.reserve(s.size());
  for (std::string_view word : strings::split_white_space(s)) {
    if (!out.empty()) out.push_back(' ');
    // Splitting at the first "=" hides values that contain another one: "MY_TOKEN=a=b" becomes
    // "MY_TOKEN=***".
    const std::size_t eq = word.find('=');
    if (eq != std::string_view::npos && is_secret_key(word.substr(0, eq))) {
      out.append(word.substr(0, eq));
      out.append("=***");
    } else {
      out.append(word);
    }
  }
  s = std::move(out);
}

// Optional sign, digits with an optional fraction and exponent.
std::optional<double> parse_plain_float(std::string_view s) {
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // std::from_chars accepts no leading plus, so the number is read from behind the sign and
  // negated at the end.
  const std::size_t number_start = i;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the dot will do: "5." and ".5" pass, a lone "." does not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Text left over means this is no plain number, which is how "12m" is refused.
  if (i != s.size()) return std::nullopt;
  double value = 0;
  const std::string_view number = s.substr(number_start);
  std::from_chars(number.data(), number.data() + number.size(), value);
  return negative ? -value : value;
}

bool is_zero_timing(std::string_view seg) {
  if (equals_any(seg, {"0s", "<1s", "0ms", "0.0s", "0.00s", "<0.1s"}) || seg.starts_with("0.0s")) return true;
  // Times below one second count as zero too: "0.4s" matches and "1.2s" does not. Longer segments
  // are left alone.
  if (seg.size() > 5 || !seg.ends_with('s')) return false;
  while (seg.ends_with('s')) seg.remove_suffix(1);
  // "250ms" arrives here as "250m", which does not parse, so it is not taken for a zero timing.
  const auto value = parse_plain_float(seg);
  return value && *value < 1;
}

// Trailing " · 0.0s" style segments go; a label of a zero timing alone
// becomes empty.
void drop_zero_timings(std::string& s) {
  if (!contains(s, kSep)) {
    const std::string_view whole = utf8::trim(s);
    if (!whole.empty() && is_zero_timing(whole)) s.clear();
    return;
  }
  std::vector<std::string_view> segs = strings::split_segments(s);
  const std::size_t total = segs.size();
  // Works from the end and stops at the first segment that is not a zero timing: "Run make · 0.0s
  // · 0s" becomes "Run make", but "Run make · 0s · 3 lines" keeps its "0s".
  while (!segs.empty()) {
    const std::string_view last = utf8::trim(segs.back());
    if (last.empty() || !is_zero_timing(last)) break;
    segs.pop_back();
  }
  if (segs.size() == total) return;
  std::string out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (i > 0) out.append(kSep);
    out.append(segs[i]);
  }
  // The segments are views into `s`, so the new label is finished before it replaces the old one.
  s = std::move(out);
}

struct VerbNames {
  std::string_view verb;
  std::initializer_list<std::string_view> names;
};

// Names must be lower case with underscores, the form verb_for_tool_name gives its key before
// comparing; an entry with a capital or a hyphen would never match.
const VerbNames kVerbTable[] = {
    {"Read", {"read", "read_file", "readfiles", "read_files"}},
    {"Searched", {"grep", "rg", "search"}},
    {"List", {"ls", "list", "listdir", "list_dir", "listfiles", "list_files"}},
    {"Glob", {"glob"}},
    {"Run", {"bash", "shell", "terminal", "run_command", "run_terminal_command"}},
    {"Edit", {"edit", "file_edit", "str_replace", "search_replace"}},
    {"Write", {"write", "file_write", "write_file"}},
    {"WebSearch", {"websearch", "web_search"}},
    {"Fetch", {"webfetch", "web_fetch", "open_page", "browse_page"}},
    {"Todos", {"todowrite", "todo_write"}},
};

std::optional<std::string_view> verb_for_tool_name(std::string_view name) {
  std::string key = utf8::ascii_lower(name);
  for (char& c : key)
    if (c == '-') c = '_';
  for (const auto& row : kVerbTable)
    if (equals_any(key, row.names)) return row.verb;
  // Names with this prefix are judged by the words in them. "search" is tested first, so a name
  // holding both words becomes WebSearch.
  if (key.starts_with("mcp__")) {
    if (contains(key, "search")) return "WebSearch";
    if (contains(key, "fetch")) return "Fetch";
  }
  return std::nullopt;
}

// Raw and foreign tool names become the canonical verb.
void canonical_verb(std::string& s) {
  // The test is case-sensitive, so "Read a.rs" stops here while a raw "read · a.rs" goes on to the
  // table.
  if (starts_with_any(s, {"Read ", "Reading ", "Search", "List ", "Listed ", "Listing ", "Glob ", "Run ", "Edit ",
                          "Write ", "Fetch ", "WebSearch", "Task ", "Skill", "MCP", "Todos"}))
    return;
  // The whole text before the first separator must be a tool name. That separator becomes a space
  // and later ones stay: "read_file · a.rs · 30 lines" becomes "Read a.rs · 30 lines".
  const auto parts = strings::split_once(s, kSep);
  const auto verb = verb_for_tool_name(utf8::trim(parts.head));
  if (!verb) return;
  const std::string_view rest = utf8::trim(parts.rest);
  std::string out(*verb);
  if (!rest.empty()) {
    out.push_back(' ');
    out.append(rest);
  }
  s = std::move(out);
}

void shell_verb(std::string& s) {
  if (starts_with_any(s, {"Update(", "Create(", "Write(", "PowerShell(", "Run "})) return;
  if (s == "Bash") {
    s = "Run";
  } else if (s.starts_with("Bash(")) {
    std::string_view arg = std::string_view(s).substr(5);
    // A progress label carries text after the call ("Bash(make) · 3/9"): the
    // command ends at its matching parenthesis and the rest stays.
    std::string_view tail;
    // Starts at 1 for the parenthesis already cut off with "Bash(". In "Bash(echo (a)) · 3/9" the
    // depth goes 2, 1, 0, which gives the command "echo (a)" and the tail "· 3/9".
    int depth = 1;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] == '(') ++depth;
      if (arg[i] == ')' && --depth == 0) {
        tail = arg.substr(i + 1);
        // Closing parentheses and blanks alone are no progress text, so the tail is emptied and
        // the argument is trimmed below instead.
        if (tail.find_first_not_of(") \t") == std::string_view::npos) {
          tail = {};
        } else {
          arg = arg.substr(0, i);
        }
        break;
      }
    }
    if (tail.empty()) {
      while (arg.ends_with(')')) arg.remove_suffix(1);
    }
    // Both views point into `s`: build the result before replacing it.
    arg = utf8::trim(arg);
    tail = utf8::trim(tail);
    std::string out = arg.empty() ? std::string("Run") : "Run " + std::string(arg);
    if (!tail.empty()) out += " " + std::string(tail);
    s = std::move(out);
  } else if (s.starts_with("Bash ")) {
    s.replace(0, 5, "Run ");
  }
}

}  // namespace

// The order of the steps matters. Zero timings go before canonical_verb because that step turns
// the first separator into a space: "read · 0s" ends as "Read", where the other order would leave
// "Read 0s". shell_verb comes last and handles call forms such as "Bash(make)", whose head is not
// a name in the verb table.
std::string densify_tool_label(std::string_view label) {
  std::string s(strip_decorations(label));
  mask_sshpass_password(s);
  shorten_ssh_command(s);
  mask_assignments(s);
  drop_zero_timings(s);
  canonical_verb(s);
  shell_verb(s);
  return s;
}

}  // namespace journal_format
