/*
 * Finds and fetches a PNG through whichever clipboard tools the environment's display variables
 * select, and decodes Base64 text independently of them. Tools are tried in list order, and the
 * first one that starts settles the result. For the cached hint, the caller's thread builds the
 * tool list and a detached thread runs the check. The two share only the mutex-guarded record, so
 * an answer reaches the model on a later refresh call, never from the worker itself.
 */
#include "input/clipboard_image.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/child_process.hpp"
#include "base/env.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "model/model.hpp"

namespace clipboard {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNoImage = "no image on system clipboard";
// Saving runs on the probe thread; a tool that has not printed the image by
// then is killed.
constexpr std::chrono::milliseconds kSaveTimeout{5000};
constexpr auto kPresenceEvery = 2s;

// A variable holding only white space counts as unset.
bool display_set(std::string_view name) {
  const auto v = env::var(name);
  return v && !utf8::trim(*v).empty();
}

// Returns 0 to 63, or -1 for anything outside the alphabet. "=" is also -1, so padding in the
// first two places of a group is rejected.
int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The background check behind the dock's hint: one at a time, its answer
// kept for the interface thread. Never destroyed, so a check still running
// at exit touches live memory.
struct Presence {
  std::mutex lock;
  bool running = false;
  // Empty until a first check has finished; until then the model's cached value is left alone.
  std::optional<bool> answer;
  std::optional<time_source::Instant> started_at;
};
Presence& presence() {
  static auto* p = new Presence;
  return *p;
}

}  // namespace

// Each group of four digits carries 24 bits, or three bytes. "TWFu" gives 19, 22, 5, 46: 19<<2 |
// 22>>4 is 77 (M), 6<<4 | 5>>2 is 97 (a), and 1<<6 | 46 is 110 (n).
std::variant<std::string, std::string> base64_decode(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') digits += c;
  using R = std::variant<std::string, std::string>;
  // Counted after white space is dropped, so wrapped text passes, while blank input is a length
  // error.
  if (digits.empty() || digits.size() % 4 != 0) return R(std::in_place_index<1>, "invalid base64 length");
  const R bad(std::in_place_index<1>, "invalid base64 character");
  std::string out;
  out.reserve(digits.size() / 4 * 3);
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    const int a = base64_digit(digits[i]);
    const int b = base64_digit(digits[i + 1]);
    if (a < 0 || b < 0) return bad;
    out += static_cast<char>((a << 2) | (b >> 4));
    if (digits[i + 2] == '=') {
      if (digits[i + 3] != '=' && base64_digit(digits[i + 3]) < 0) return bad;
      // Goes on to the next group instead of stopping, so joined padded pieces decode: "TQ==TQ=="
      // gives "MM".
      continue;
    }
    const int c = base64_digit(digits[i + 2]);
    if (c < 0) return bad;
    out += static_cast<char>(((b & 15) << 4) | (c >> 2));
    if (digits[i + 3] == '=') continue;
    const int d = base64_digit(digits[i + 3]);
    if (d < 0) return bad;
    out += static_cast<char>(((c & 3) << 6) | d);
  }
  return R(std::in_place_index<0>, std::move(out));
}

std::vector<ImageTool> image_tools() {
  std::vector<ImageTool> tools;
  if (display_set("WAYLAND_DISPLAY")) tools.push_back({{"wl-paste", "--list-types"}, {"wl-paste", "-t", "image/png"}});
  if (display_set("DISPLAY")) {
    tools.push_back({{"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"},
                     {"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}});
  }
  return tools;
}

bool clipboard_has_image(const std::vector<ImageTool>& tools) {
  child_process::Options options;
  options.max_output = 64 * 1024;
  for (const ImageTool& tool : tools) {
    const child_process::Result r = child_process::run(tool.list_types, options);
    if (!r.started) continue;  // not installed: the next display server's tool
    // A tool that ran but failed ends the search; later tools are not asked.
    if (!r.succeeded()) return false;
    for (std::string_view line : strings::split_lines(r.out))
      if (utf8::ascii_lower(utf8::trim(line)) == "image/png") return true;
    return false;
  }
  return false;
}

paste_spill::SavedFile try_save_clipboard_image(std::string_view cwd, const std::vector<ImageTool>& tools) {
  child_process::Options options;
  options.timeout = kSaveTimeout;
  // One byte over the limit, so an oversized image can be told from one of exactly the permitted
  // size.
  options.max_output = kMaxImageBytes + 1;
  for (const ImageTool& tool : tools) {
    const child_process::Result r = child_process::run(tool.save_png, options);
    if (!r.started) continue;
    // A tool that "succeeds" without printing anything had no image either.
    if (!r.succeeded() || r.out.empty()) return {{}, kNoImage, {}};
    if (r.out.size() > kMaxImageBytes) return {{}, "clipboard image empty or too large", {}};
    return paste_spill::save_private_file(
        cwd, "attachments", "clipboard-" + paste_spill::hex_millis(paste_spill::unix_millis_now()), "png", r.out);
  }
  return {{}, kNoImage, {}};
}

bool refresh_clipboard_image_presence(model::AppModel& m) {
  Presence& p = presence();
  const bool before = m.clipboard_image_cached;
  const bool shown = m.screen == Screen::Session && m.input.empty();
  std::vector<ImageTool> tools;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    // Taken over even while the hint is hidden, so a finished check is not lost.
    if (p.answer) m.clipboard_image_cached = *p.answer;
    const auto now = m.clock.now();
    if (!shown || p.running || (p.started_at && now - *p.started_at < kPresenceEvery))
      return m.clipboard_image_cached != before;
    // Stamped before the outcome is known, so the interval runs from start to start and also
    // spaces out attempts that find no tool or get no thread.
    p.started_at = now;
    tools = image_tools();
    if (tools.empty()) {
      p.answer = false;
      m.clipboard_image_cached = false;
      return m.clipboard_image_cached != before;
    }
    // Set under the same lock as the test above, before the thread exists, so two checks cannot
    // overlap.
    p.running = true;
  }
  try {
    std::thread([tools = std::move(tools)] {
      // Runs without the lock; otherwise a slow tool would block the interface thread at its next
      // refresh.
      const bool has = clipboard_has_image(tools);
      Presence& q = presence();
      std::lock_guard<std::mutex> hold(q.lock);
      q.answer = has;
      q.running = false;
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> hold(p.lock);
    p.running = false;  // tried again after the next interval
  }
  return m.clipboard_image_cached != before;
}

}  // namespace clipboard
