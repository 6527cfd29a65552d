#include "input/image_preview.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/child_process.hpp"
#include "input/clipboard.hpp"
#include "input/image_chip.hpp"
#include "model/locale.hpp"
#include "model/model.hpp"
#include "prompt/paste_spill.hpp"
#include "prompt/path_tokens.hpp"

namespace image_preview {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool zh(const model::AppModel& m) { return model::locale_is_zh(m.locale); }

std::optional<fs::path> real_path(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

bool same_file(const fs::path& a, std::string_view b) {
  const auto cb = real_path(fs::path(std::string(b)));
  return cb && *cb == a;
}

// `p` lies strictly below the folder `dir` (both canonical).
bool inside(const fs::path& p, const fs::path& dir) {
  const std::string d = dir.string();
  const std::string s = p.string();
  return s.size() > d.size() && s.starts_with(d) && (d.ends_with('/') || s[d.size()] == '/');
}

// The user attached this image: it is pending, was attached lately or was
// dropped as a long path; or the pager saved it in an attachments folder.
bool attached(const model::AppModel& m, const fs::path& real) {
  for (const auto& p : m.pending_images)
    if (same_file(real, p.path)) return true;
  for (const auto& [name, path] : m.recent_image_names)
    if (same_file(real, path)) return true;
  for (const auto& [alias, path] : m.path_aliases)
    if (same_file(real, path)) return true;
  for (const std::string& folder : paste_spill::private_folder_paths(m.cwd, "attachments")) {
    if (const auto dir = real_path(folder); dir && real.parent_path() == *dir) return true;
  }
  return false;
}

// The real path of an image the pager may open: a regular image file the
// user attached, or one inside the session folder (links resolved first,
// so a link cannot lead out of it).
std::optional<fs::path> previewable(const model::AppModel& m, std::string_view path) {
  const auto real = real_path(fs::path(std::string(path)));
  if (!real || !path_tokens::is_image_path(real->string())) return std::nullopt;
  struct stat st {};
  if (::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (attached(m, *real)) return real;
  std::error_code ec;
  const fs::path base = m.cwd.empty() ? fs::current_path(ec) : fs::path(m.cwd);
  if (ec) return std::nullopt;
  if (const auto session = real_path(base); session && inside(*real, *session)) return real;
  return std::nullopt;
}

// How the last opener that failed ended, left by its worker for the
// interface thread (a desktop without a viewer fails after the start).
struct OpenerFailure {
  std::mutex lock;
  std::optional<std::string> why;
};

OpenerFailure& opener_failure() {
  static OpenerFailure f;
  return f;
}

// Starts the opener; a worker waits for it so it never lingers as a zombie,
// and reports an opener that gave up.
std::optional<std::string> start_opener(const fs::path& path) {
  child_process::Options options;
  options.max_output = 4096;
  const std::vector<std::string> argv = image_chip::open_path_command(path.string());
  options.outlives_pager = true;  // the viewer it opens is the user's
  auto job = std::make_shared<child_process::Job>(argv, options);
  if (!job->started())
    return argv.front() + ": " + std::error_code(job->spawn_error(), std::generic_category()).message();
  try {
    std::thread([job, name = argv.front()] {
      while (!job->poll()) std::this_thread::sleep_for(100ms);
      const int ws = job->wait_status();
      if (WIFEXITED(ws) && WEXITSTATUS(ws) == 0) return;
      OpenerFailure& f = opener_failure();
      std::lock_guard hold(f.lock);
      f.why = name + " exited with " + child_process::describe_wait_status(ws);
    }).detach();
  } catch (const std::system_error& e) {
    return std::string(e.what());  // the job's end stops the opener
  }
  return std::nullopt;
}

std::string failed_status(const model::AppModel& m, std::string_view why) {
  return model::t3(m.locale, "预览失败 · " + std::string(why) + " · 需要图片查看器",
                   "preview failed · " + std::string(why) + " · no image viewer?",
                   "プレビュー失敗 · " + std::string(why) + " · 画像ビューアが必要");
}

// The file a chip line's name stands for: a pending image by its number or
// a recent image by name, a dropped path's alias, or a file in the session
// folder.
std::optional<std::string> chip_path(const model::AppModel& m, const std::string& name) {
  if (auto p = m.resolve_indexed_image_path(name)) return p;
  for (const auto& [alias, path] : m.path_aliases) {
    if (fs::path(path).filename().string() == name || std::string_view(path).ends_with(name)) return path;
  }
  std::error_code ec;
  const fs::path joined = fs::path(m.cwd) / name;
  if (fs::is_regular_file(joined, ec)) return joined.string();
  return std::nullopt;
}

}  // namespace

bool open_image_preview(model::AppModel& m, std::string_view path) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(std::string(path)), ec)) {
    m.status = zh(m) ? "预览失败 · 文件不存在" : "preview failed · file missing";
    return false;
  }
  const auto real = previewable(m, path);
  if (!real) {
    m.status = zh(m) ? "预览已拒绝 · 不是附加的图片" : "preview refused · not an attached image";
    return false;
  }
  if (auto error = start_opener(*real)) {
    m.status = failed_status(m, *error);
    return false;
  }
  m.status = (zh(m) ? "预览 · " : "preview · ") + std::string(path);
  return true;
}

bool take_opener_failure(model::AppModel& m) {
  OpenerFailure& f = opener_failure();
  std::optional<std::string> why;
  {
    std::lock_guard hold(f.lock);
    why = std::exchange(f.why, std::nullopt);
  }
  if (!why) return false;
  m.status = failed_status(m, *why);
  return true;
}

bool try_composer_image_preview(model::AppModel& m) {
  const model::PendingImage* image = m.pending_image_at_cursor();
  if (!image) return false;
  const model::PendingImage chip = *image;
  if (open_image_preview(m, chip.path)) {
    const std::string n = std::to_string(chip.n);
    m.status = zh(m) ? "预览 Image #" + n + " · Enter 发送仍可用（光标移出芯片）"
                     : "preview Image #" + n + " · move cursor off chip to send";
  }
  return true;
}

bool handle_image_chip_click(model::AppModel& m, std::string_view line, std::size_t column) {
  const auto affordance = image_chip::chip_affordance_at(line, column);
  if (!affordance) return false;
  // The row may carry the journal's gutter before the chip.
  const std::size_t chip_at = line.find("◇ ");
  const auto name = image_chip::parse_chip_label(chip_at == std::string_view::npos ? line : line.substr(chip_at));
  const std::optional<std::string> path = name ? chip_path(m, *name) : std::nullopt;
  if (!path) {
    m.status = "image chip · path not found";
    return true;
  }
  if (*affordance == image_chip::Affordance::Path) {
    const clipboard::CopyResult copied = clipboard::copy_text(*path);
    if (copied.ok) {
      clipboard::toast_copied(m, *path, copied, "image path copied");
    } else {
      m.status = "copy path failed · " + copied.note.value_or("");
    }
    return true;
  }
  open_image_preview(m, *path);
  return true;
}

}  // namespace image_preview
