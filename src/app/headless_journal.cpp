#include "app/headless_journal.hpp"

#include <charconv>
#include <string>

#include "app/dispatch.hpp"
#include "base/env.hpp"
#include "base/utf8.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "termui/tty.hpp"
#include "termui/width.hpp"

namespace app::headless_journal {
namespace {

// Both streams carry outside text and often end at a terminal.
bool write_text(std::FILE* f, std::string_view text) {
  const std::string safe = termui::filter_controls(text);
  return std::fwrite(safe.data(), 1, safe.size(), f) == safe.size();
}

}  // namespace

std::uint16_t print_width(std::FILE* out) {
  // COLUMNS as the shells set it: a plain positive number.
  if (const auto columns = env::var("COLUMNS")) {
    const std::string_view t = utf8::trim(*columns);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec == std::errc() && end == t.data() + t.size() && value > 0 && value <= 9999)
      return static_cast<std::uint16_t>(value);
  }
  if (const auto size = termui::terminal_size(::fileno(out))) return size->width;
  return 80;
}

std::string journal_text(const model::AppModel& m) {
  // The journal's own width rule at the model's width: compact (the
  // default) wraps at one column less, the full layout at two less.
  std::string out;
  for (const journal_wrap::JournalVisualLine& row : m.journal_visual_lines(m.width)) {
    out += utf8::trim_end(row.text);  // the rows' padding is no text
    out += '\n';
  }
  return out;
}

error::Status run_headless_journal(int in_fd, std::FILE* out, std::FILE* err) {
  model::AppModel m;
  m.headless = true;  // no preference writes, no child processes
  m.width = print_width(out);
  if (auto e = protocol::read_envelopes(in_fd, [&m](protocol::Envelope&& envelope) {
        app::dispatch::dispatch(m, envelope);
        return true;
      })) {
    return e;
  }
  write_text(out, journal_text(m));
  std::fflush(out);
  const std::string route = m.route_line();
  if (!route.empty()) {
    write_text(err, "-- " + route + "\n");
    std::fflush(err);
  }
  return std::nullopt;
}

}  // namespace app::headless_journal
