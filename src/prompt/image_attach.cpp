/*
 * Turns image files and clipboard images into numbered chips in the draft and holds a send back
 * while a clipboard probe runs. try_attach_os_clipboard_image counts the probe in
 * image_probes_running and starts a detached thread, which touches no model state and reports over
 * the bus. apply_image_probe_done takes the count down, attaches the saved path and releases the
 * send that defer_send_if_image_probe_pending parked. The epoch sent along with a probe ties its
 * result to the session that asked for it.
 */
#include "prompt/image_attach.hpp"

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/strings.hpp"
#include "input/clipboard_image.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "prompt/prompt_send.hpp"

namespace image_attach {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Base64 turns 4 characters into 3 bytes, so 20,000,000 characters decode to at most 15,000,000
// bytes. Checking the text length refuses a larger payload before any of it is decoded.
constexpr std::size_t kMaxPayloadBytes = 20'000'000;

struct Seam {
  std::function<bool()> has_image;
  std::function<void(std::uint64_t)> start;
};
// Both functions are empty unless a ScopedProbeSeam is alive, and an empty one selects the real
// clipboard or the real thread.
Seam& seam() {
  static Seam s;
  return s;
}

bool zh(const model::AppModel& m) { return model::locale_is_zh(m.locale); }

// Takes its arguments by value and moves them into the thread, which is detached and may outlive
// the caller. The epoch is only carried through, to come back in the message.
void start_probe_thread(BusSender tx, std::string cwd, std::vector<clipboard::ImageTool> tools, std::uint64_t epoch) {
  std::thread([tx = std::move(tx), cwd = std::move(cwd), tools = std::move(tools), epoch] {
    paste_spill::SavedFile saved = clipboard::try_save_clipboard_image(cwd, tools);
    BusMsg::ImageProbeDone done;
    if (saved.ok()) {
      done.path = std::move(saved.path);
    } else {
      done.error = std::move(saved.error);
    }
    done.epoch = epoch;
    (void)tx.send(BusMsg{std::move(done)});  // the interface may have gone
  }).detach();
}

}  // namespace

// The path is resolved first because note_pending_image compares paths as text: two spellings of
// one file then share one number. A path that cannot be resolved is used as given.
void attach_image_path(model::AppModel& m, std::string_view path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(fs::path(std::string(path)), ec);
  const std::string shown = ec ? std::string(path) : canonical.string();
  if (const auto n = m.note_pending_image(shown)) {
    const std::string token = model::PendingImage{shown, *n}.token();
    if (m.input.find(token) == std::string::npos) m.insert_str_at_cursor(token + " ");
    m.status = "image attached · " + token;
  } else {
    m.status = zh(m) ? "图片数量已达上限 (20)" : "image limit reached (max 20)";
  }
}

bool try_attach_os_clipboard_image(model::AppModel& m) {
  if (m.last_image_noted_at && m.clock.now() - *m.last_image_noted_at < 700ms) return true;
  if (m.image_probes_running > 0) return true;
  const Seam& s = seam();
  std::vector<clipboard::ImageTool> tools;
  if (s.has_image) {
    if (!s.has_image()) return false;
  } else {
    tools = clipboard::image_tools();
    if (!clipboard::clipboard_has_image(tools)) return false;
  }
  // The sender and the folder are settled before the count goes up, so an early return leaves no
  // probe counted that could never report.
  std::optional<BusSender> tx;
  if (!s.start) {
    tx = IMAGE_BUS_TX.clone();
    if (!tx) return false;  // no loop to report to
  }
  std::error_code ec;
  const std::string cwd = m.cwd.empty() ? fs::current_path(ec).string() : m.cwd;
  if (ec) return false;

  if (m.image_probes_running < UINT32_MAX) ++m.image_probes_running;
  m.status = zh(m) ? "正在附加图片…" : "attaching image…";
  try {
    if (s.start) {
      s.start(m.image_probe_epoch);
    } else {
      start_probe_thread(std::move(*tx), cwd, std::move(tools), m.image_probe_epoch);
    }
  } catch (const std::system_error& e) {
    // No result will come: nothing may wait for one.
    --m.image_probes_running;
    m.status = "image probe failed · " + std::string(e.what());
  }
  return true;
}

void apply_image_probe_done(model::AppModel& m, const BusMsg::ImageProbeDone& done) {
  // A stale result returns before the count is touched, so it cannot pass for the end of a newer
  // probe.
  if (done.epoch != m.image_probe_epoch) return;
  // When `before` is below 2 no other probe is left, and a status that still says "attaching" may
  // be cleared. Any other status text stays.
  const std::uint32_t before = m.image_probes_running;
  if (m.image_probes_running > 0) --m.image_probes_running;
  if (done.path) {
    attach_image_path(m, *done.path);
  } else if (m.parked_send != model::ParkedSend::None) {
    m.status = zh(m) ? "未从剪贴板读到图片 · 仍发送文本" : "no clipboard image · sending text";
  } else if (before < 2 && strings::contains_any(m.status, {"attaching", "附加"})) {
    m.status.clear();
  }
  if (m.image_probes_running > 0 || m.parked_send == model::ParkedSend::None) return;
  // Emptied before the send starts, so one parked send goes out once.
  const model::ParkedSend parked = std::exchange(m.parked_send, model::ParkedSend::None);
  if (parked == model::ParkedSend::SendNow) {
    prompt_send::send_interject(m);
  } else {
    prompt_send::submit_prompt(m);
  }
}

bool defer_send_if_image_probe_pending(model::AppModel& m, model::ParkedSend kind) {
  if (m.image_probes_running == 0) return false;
  m.parked_send = kind;
  m.status = zh(m) ? "图片附加中 · 完成后自动发送" : "attaching image · will send when ready";
  return true;
}

paste_spill::SavedFile spill_image_data_uri(std::string_view cwd, std::string_view uri) {
  const auto fail = [](std::string e) { return paste_spill::SavedFile{{}, std::move(e), {}}; };
  const std::size_t comma = uri.find(',');
  if (comma == std::string_view::npos) return fail("invalid image data URI");
  const std::string_view header = uri.substr(0, comma);
  const std::string_view payload = uri.substr(comma + 1);
  if (payload.size() > kMaxPayloadBytes) return fail("image clipboard payload exceeds 15MB");
  if (header.size() < 12 || !header.starts_with("data:") || !header.ends_with(";base64"))
    return fail("image data must be base64");
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTypes{{
      {"image/png", "png"},
      {"image/jpeg", "jpg"},
      {"image/gif", "gif"},
      {"image/webp", "webp"},
  }};
  // "data:image/png;base64" has 21 characters; without the 5 of "data:" and the 7 of ";base64" the
  // 9 of "image/png" remain. The length check above keeps the subtraction from wrapping.
  const std::string_view media = header.substr(5, header.size() - 12);
  std::string_view ext;
  for (const auto& [type, e] : kTypes)
    if (media == type) ext = e;
  if (ext.empty()) return fail("unsupported clipboard image format");
  auto decoded = clipboard::base64_decode(payload);
  if (!clipboard::base64_ok(decoded)) return fail(std::get<1>(std::move(decoded)));
  const std::string& bytes = std::get<0>(decoded);
  if (bytes.empty() || bytes.size() > clipboard::kMaxImageBytes) return fail("invalid clipboard image size");
  return paste_spill::save_private_file(cwd, "attachments",
                                        "image-" + paste_spill::hex_millis(paste_spill::unix_millis_now()), ext, bytes);
}

// Replaces the whole seam. The destructor empties it rather than bringing back an earlier one, so
// two of these do not nest.
ScopedProbeSeam::ScopedProbeSeam(std::function<bool()> has_image, std::function<void(std::uint64_t)> start) {
  seam() = Seam{std::move(has_image), std::move(start)};
}
ScopedProbeSeam::~ScopedProbeSeam() { seam() = Seam{}; }

}  // namespace image_attach
