#pragma once
// Images attached to the draft: a saved file becomes a "[Image #N]" chip,
// a pasted "data:" image is saved first, and a desktop clipboard image is
// saved by a one-shot probe thread while the interface stays live. A send
// asked for while probes run is parked and goes once the last one reports.

#include <cstdint>
#include <functional>
#include <string_view>

#include "link/bus.hpp"
#include "prompt/paste_spill.hpp"

namespace model {
struct AppModel;
enum class ParkedSend : std::uint8_t;
}  // namespace model

namespace image_attach {

// Attaches the image file (canonicalised when it can be) as a pending image
// and puts its chip at the cursor unless the draft already holds it.
void attach_image_path(model::AppModel& m, std::string_view path);

// Ctrl+V and image-less pastes: true when taken care of (a probe started or
// runs, or an image was attached under 700 ms ago); false when there is no
// clipboard image or nowhere to save it.
bool try_attach_os_clipboard_image(model::AppModel& m);

// A probe's result, on the interface thread. A result from before the
// session was cleared is dropped. When the last running probe has reported,
// a parked send goes.
void apply_image_probe_done(model::AppModel& m, const BusMsg::ImageProbeDone& done);

// True (the caller sends nothing now) when probes run: the send is parked
// as `kind`, replacing one parked before.
bool defer_send_if_image_probe_pending(model::AppModel& m, model::ParkedSend kind);

// Saves "data:image/(png|jpeg|gif|webp);base64,..." (at most 15 MB decoded)
// as "image-<ms hex>.<ext>" in the attachments folder below `cwd`.
paste_spill::SavedFile spill_image_data_uri(std::string_view cwd, std::string_view uri);

// Test seam: while alive, `has_image` answers for the clipboard and
// `start` stands for starting the probe thread (it may throw
// std::system_error as a refused thread would).
class ScopedProbeSeam {
 public:
  ScopedProbeSeam(std::function<bool()> has_image, std::function<void(std::uint64_t epoch)> start);
  ~ScopedProbeSeam();
  ScopedProbeSeam(const ScopedProbeSeam&) = delete;
  ScopedProbeSeam& operator=(const ScopedProbeSeam&) = delete;
};

}  // namespace image_attach
