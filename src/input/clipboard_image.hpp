#pragma once
// Images on the desktop clipboard: whether it holds a PNG, saving that PNG
// as a private attachment file, and the Base64 of pasted "data:" images.
// The tools run by argument vector (never a shell) with a time-out: on
// Wayland "wl-paste", on X11 "xclip"; without either there is no image.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "prompt/paste_spill.hpp"

namespace model {
struct AppModel;
}

namespace clipboard {

// Largest image taken from the clipboard or a data URI, in bytes.
inline constexpr std::size_t kMaxImageBytes = 15'000'000;

// Decoded bytes, or "invalid base64 length" / "invalid base64 character".
// ASCII white space is skipped; "=" may end any group of four.
std::variant<std::string, std::string> base64_decode(std::string_view text);
inline bool base64_ok(const std::variant<std::string, std::string>& r) { return r.index() == 0; }

// One clipboard tool: how it lists the offered types and prints the PNG.
struct ImageTool {
  std::vector<std::string> list_types;
  std::vector<std::string> save_png;
  friend bool operator==(const ImageTool&, const ImageTool&) = default;
};
// The tools of this session's display servers, Wayland first. Read from
// the environment on the calling thread; a worker thread gets the list.
std::vector<ImageTool> image_tools();

// Whether a tool says the clipboard offers "image/png". Runs a child process
// to completion (bounded): never call it from a painter.
bool clipboard_has_image(const std::vector<ImageTool>& tools);
inline bool clipboard_has_image() { return clipboard_has_image(image_tools()); }

// Saves the clipboard's PNG as "clipboard-<ms hex>.png" in the attachments
// folder below the session folder `cwd` (see paste_spill::save_private_file).
// Errors: "no image on system clipboard" (no tool, a failed tool, or nothing
// printed) and "clipboard image empty or too large".
paste_spill::SavedFile try_save_clipboard_image(std::string_view cwd, const std::vector<ImageTool>& tools);

// The dock's "Image in clipboard" hint reads `clipboard_image_cached`; this
// keeps it fresh without blocking: while the hint could show, a background
// check starts at most every 2 s, and its last finished answer is copied in.
// True when the cached answer changed.
bool refresh_clipboard_image_presence(model::AppModel& m);

}  // namespace clipboard
