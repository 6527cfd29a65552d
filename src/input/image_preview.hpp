#pragma once
// Opening attached images: Enter on a draft's "[Image #N]" chip and clicks
// on a journal chip line's "[preview]" and "[path]". Only images the user
// attached are opened: a pending or recently attached image, an alias of a
// dropped path, a file in the attachments folder, or an image file inside
// the session folder; never a path some other text names.

#include <cstddef>
#include <string_view>

namespace model {
struct AppModel;
}

namespace image_preview {

// Starts the desktop opener on the image without waiting for it (a worker
// reaps it); the status line says what happened. True when it started.
bool open_image_preview(model::AppModel& m, std::string_view path);

// After an opener started by `open_image_preview` gave up (no viewer for
// the file), says so in the status line, once; true when it did.
bool take_opener_failure(model::AppModel& m);

// Enter with the caret on a draft's image chip previews that image; true
// whenever the caret was on a chip (the key is then taken).
bool try_composer_image_preview(model::AppModel& m);

// A click at character `column` of a journal row; true when it hit a chip
// line's affordance (the click is then taken).
bool handle_image_chip_click(model::AppModel& m, std::string_view line, std::size_t column);

}  // namespace image_preview
