/*
 * Decides at start-up whether to answer an informational option, talk to an agent over descriptors
 * or standard streams, or print headless. Nothing here opens a descriptor or prints: the texts
 * come back as strings and the choice as a Mode. Environment values are read through env::var
 * where their text matters and through env::present where being set is enough.
 */
#include "entry.hpp"

#include <algorithm>
#include <charconv>

#include "base/env.hpp"
#include "base/utf8.hpp"
#include "config/pager_config.hpp"
#include "input/key_table.hpp"
#include "version.hpp"

namespace entry {

bool env_flag_on(std::string_view name) {
  const auto value = env::var(name);
  return value && pager_config::parse_bool(utf8::trim(*value), false);
}
namespace {

bool any_of(const std::vector<std::string>& args, std::initializer_list<std::string_view> wanted) {
  return std::any_of(args.begin(), args.end(),
                     [&](const std::string& a) { return std::find(wanted.begin(), wanted.end(), a) != wanted.end(); });
}

std::optional<std::int32_t> fd_var(std::string_view name) {
  const auto text = env::var(name);
  if (!text) return std::nullopt;
  return parse_fd(*text);
}

}  // namespace

Informational informational_option(const std::vector<std::string>& args) {
  if (any_of(args, {"-V", "--version"})) return Informational::Version;
  if (any_of(args, {"--build-info"})) return Informational::BuildInfo;
  if (any_of(args, {"-h", "--help"})) return Informational::Help;
  return Informational::None;
}

std::string version_line() {
  return std::string(version::PROGRAM) + " " + std::string(version::VERSION) + " (" + std::string(version::PROTOCOL) +
         ")\n";
}

std::string build_info_line() {
  // The values go in unescaped, so they must hold no quote, backslash or control character if the
  // line is to stay valid JSON.
  return R"({"version":")" + std::string(version::VERSION) + R"(","protocol":")" + std::string(version::PROTOCOL) +
         R"(","sourceDigest":")" + std::string(version::source_digest()) + "\"}\n";
}

std::string usage_text() {
  std::string out =
      "quorle-pager — Quorle native TUI (protocol ui/v1)\n"
      "\n"
      "USAGE:\n"
      "  quorle-pager                 # TUI; agent on side-channel FDs or stdio\n"
      "  quorle-pager --minimal       # minimal, ultra-dense chrome\n"
      "  mock | quorle-pager          # headless journal print\n"
      "  QUORLE_PAGER_A2P_FD=3 QUORLE_PAGER_P2A_FD=4 quorle-pager --agent\n"
      "\n"
      "ENV:\n"
      "  QUORLE_PAGER_MINIMAL=1       same as --minimal\n"
      "  QUORLE_PAGER_MOUSE=0         disable mouse capture\n"
      "\n"
      "KEYS (home):\n";
  for (const key_table::Row& row : key_table::rows()) {
    if (row.section == key_table::Section::Home) out += key_table::key_line(row.label, row.text) + "\n";
  }
  out += "\nKEYS (session) — run /keys inside session for the full map.\n";
  // Session keys are picked by id and printed in this order, with the row's name where the home
  // keys show its text.
  for (std::string_view id :
       {"send",    "newline",   "send-now",       "esc-running",    "esc-clear", "esc-rewind", "ctrl-c",
        "quit",    "history",   "history-search", "find",           "resume",    "copy-body",  "turns",
        "palette", "shortcuts", "mode",           "always-approve", "dashboard", "settings"}) {
    const key_table::Row& row = key_table::row(id);
    out += key_table::key_line(row.label, row.name) + "\n";
  }
  return out + "\n";
}

std::optional<std::int32_t> parse_fd(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // The digit test is needed because from_chars alone would read "3x" as 3. It also turns away a
  // lone sign and a second one, as in "+-5"; empty text returns here, before text.front() is used.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Parsed with its "-" so that -2147483648 fits; from_chars takes no "+".
  if (text.front() == '+') text.remove_prefix(1);
  std::int32_t value = 0;
  // 2147483648 does not fit and gives none instead of a wrapped number.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

Mode choose_mode(const std::vector<std::string>& args, bool stdin_is_console) {
  // The p2a number is read only once the a2p number parsed.
  const auto a2p = fd_var("QUORLE_PAGER_A2P_FD");
  const auto p2a = a2p ? fd_var("QUORLE_PAGER_P2A_FD") : std::nullopt;
  // parse_fd lets negative numbers through, so they are refused here. 3 and 4 are taken as the
  // pair; with 3 and -1, or with one missing, the rules below decide.
  if (a2p && p2a && *a2p >= 0 && *p2a >= 0) return Mode{Mode::Kind::InheritedPipes, *a2p, *p2a};
  // Being set is enough: an empty value or "0" also selects the standard streams.
  if (env::present("QUORLE_PAGER_AGENT") || env::present("QUORLE_PAGER_FORCE_TUI")) {
    return Mode{Mode::Kind::StandardStreams};
  }
  if (stdin_is_console || any_of(args, {"--live", "--agent"})) return Mode{Mode::Kind::StandardStreams};
  // Piped input with none of the switches, as in "mock | quorle-pager", ends here with the
  // headless default and both descriptors at -1.
  return Mode{};
}

}  // namespace entry
