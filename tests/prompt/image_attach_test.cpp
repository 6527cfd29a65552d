/*
 * Follows a clipboard or pasted image from the key press to the prompt that carries it. In the
 * fixture tests a seam replaces the probe thread and records only the epoch, so the test decides
 * when a result arrives by passing one to apply_image_probe_done. That call inserts the chip,
 * updates the status and releases a send parked while the probe ran, and the captured messages
 * show what went out. The closing test has no seam: a real probe runs a stubbed wl-paste and
 * answers over the bus.
 */
#include "prompt/image_attach.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "model/model.hpp"
#include "prompt/handle_paste.hpp"
#include "prompt/prompt_send.hpp"
#include "support/files.hpp"
#include "support/model_fixture.hpp"
#include "support/p2a_capture.hpp"
#include "support/stub_tools.hpp"

using namespace std::chrono_literals;
using model::AppModel;
using model::ParkedSend;
using nlohmann::json;
using test_support::P2aCapture;
using test_support::read_file;
using test_support::TempDir;
using test_support::types_of;
using test_support::write_file;
namespace fs = std::filesystem;

namespace {

// A session with a clipboard that holds an image and probes that only
// count their starts: the test reports their results itself.
struct Probe : ::testing::Test {
  TempDir dir;
  AppModel m = frozen_model();
  // Read through this each time the seam is asked, so a test can flip it between two key presses.
  bool has_image = true;
  int asked = 0;
  // Epochs of the started probes, in order. A late result can be built from one after the model
  // has moved on.
  std::vector<std::uint64_t> started;
  // Declared after the fields its lambdas use, so it is destroyed before them.
  image_attach::ScopedProbeSeam seam{[this] {
                                       ++asked;
                                       return has_image;
                                     },
                                     [this](std::uint64_t epoch) { started.push_back(epoch); }};

  // The canonical path matters because the tests compare stored image paths as strings, and a
  // temporary directory may be reached through a symlink.
  Probe() {
    m.screen = Screen::Session;
    m.locale = "en";
    m.page_flip_on_send = false;
    m.cwd = fs::canonical(dir.root).string();
  }
  // Writes three bytes, which is where the 3B in the expected chip lines comes from.
  std::string image(const char* name) const {
    write_file(fs::path(m.cwd) / name, "png");
    return (fs::path(m.cwd) / name).string();
  }
  // Stamps the epoch current at the time of the call, so the result counts as fresh. A test for a
  // stale result has to build its own.
  BusMsg::ImageProbeDone saved(std::string path) const { return {std::move(path), "", m.image_probe_epoch}; }
  BusMsg::ImageProbeDone failed() const { return {std::nullopt, "no image on system clipboard", m.image_probe_epoch}; }
  // Applies a probe result and returns the messages it caused, which is how a parked send becomes
  // visible. The inner braces end the capture before the list is returned.
  std::vector<json> report(const BusMsg::ImageProbeDone& done) {
    std::vector<json> sent;
    {
      P2aCapture cap(sent);
      image_attach::apply_image_probe_done(m, done);
    }
    return sent;
  }
  // Takes a function pointer so that submit_prompt and send_interject run under the same capture.
  std::vector<json> send(void (*how)(AppModel&)) {
    std::vector<json> sent;
    {
      P2aCapture cap(sent);
      how(m);
    }
    return sent;
  }
};

}  // namespace

TEST_F(Probe, AttachingAFileInsertsItsChipOnce) {
  const std::string shot = image("shot.png");
  m.set_input_full("see ");
  image_attach::attach_image_path(m, shot);
  EXPECT_EQ(m.input, "see [Image #1] ");
  EXPECT_EQ(m.status, "image attached · [Image #1]");
  // The extra "." makes the string differ from the stored path, so comparing raw strings would
  // attach the file twice.
  image_attach::attach_image_path(m, (fs::path(m.cwd) / "." / "shot.png").string());  // the same file
  EXPECT_EQ(m.input, "see [Image #1] ");
  ASSERT_EQ(m.pending_images.size(), 1u);
  EXPECT_EQ(m.pending_images[0].path, shot);
  // The 21st image is refused, in English even for a Japanese session.
  for (int i = 2; i <= 20; ++i) m.note_pending_image("/x/" + std::to_string(i) + ".png");
  m.locale = "ja-JP";
  // The list is now full: one attached file plus the nineteen paths noted in the loop. A refusal
  // must leave no chip behind, hence the copy of the input.
  const std::string before = m.input;
  image_attach::attach_image_path(m, image("21st.png"));
  EXPECT_EQ(m.input, before);
  EXPECT_EQ(m.status, "image limit reached (max 20)");
  m.locale = "zh-CN";
  image_attach::attach_image_path(m, image("22nd.png"));
  EXPECT_EQ(m.status, "图片数量已达上限 (20)");
}

TEST_F(Probe, GuardsKeepOneProbeAtATime) {
  has_image = false;
  // False means the key press was not taken; the later calls return true even when they start
  // nothing.
  EXPECT_FALSE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_TRUE(started.empty());
  has_image = true;
  EXPECT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_EQ(m.status, "attaching image…");
  EXPECT_EQ(m.image_probes_running, 1u);
  // A second Ctrl+V 300 ms later starts nothing and asks nobody.
  m.clock.advance(300ms);
  const int asked_before = asked;
  EXPECT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(asked, asked_before);
  // The attachment happens at 300 ms on the test clock, and the quiet period is counted from here,
  // not from the key press.
  report(saved(image("a.png")));
  EXPECT_EQ(m.image_probes_running, 0u);
  EXPECT_EQ(m.input, "[Image #1] ");
  // Within 700 ms of an attachment Ctrl+V is taken and does nothing.
  m.clock.advance(699ms);
  EXPECT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_EQ(started.size(), 1u);
  // Now exactly 700 ms have passed and a probe may start, so the limit itself lies outside the
  // quiet period.
  m.clock.advance(1ms);
  EXPECT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_EQ(started.size(), 2u);
}

TEST_F(Probe, AFailedProbeClearsOnlyItsOwnStatus) {
  image_attach::try_attach_os_clipboard_image(m);
  report(failed());
  EXPECT_EQ(m.status, "");
  image_attach::try_attach_os_clipboard_image(m);
  // Stands for another message written while the probe runs; the failure may erase only the text
  // the probe put there.
  m.status = "something else";
  report(failed());
  EXPECT_EQ(m.status, "something else");
  EXPECT_TRUE(m.input.empty());
}

TEST_F(Probe, ASendWaitsForTheProbeAndCarriesTheImage) {
  m.set_input_full("look ");
  image_attach::try_attach_os_clipboard_image(m);
  // Nothing is sent while a probe runs. The request is kept in parked_send and goes out when the
  // result is applied.
  EXPECT_TRUE(send(prompt_send::submit_prompt).empty());
  EXPECT_EQ(m.parked_send, ParkedSend::Submit);
  EXPECT_EQ(m.status, "attaching image · will send when ready");
  const std::string shot = image("clip.png");
  // One call does both steps, and their order matters: the chip enters the input first, then the
  // parked submit reads that input.
  const auto sent = report(saved(shot));
  ASSERT_EQ(types_of(sent), (std::vector<std::string>{"session.prompt"}));
  // The space that follows an inserted chip is trimmed from the sent text.
  EXPECT_EQ(sent[0]["payload"]["text"], "look [Image #1]");
  EXPECT_EQ(sent[0]["payload"]["images"], json::parse(R"([{"mediaType":"image/png","n":1,"path":")" + shot + R"("}])"));
  EXPECT_EQ(m.parked_send, ParkedSend::None);
  // The user block carries the chip line.
  const auto user = std::find_if(m.blocks.rbegin(), m.blocks.rend(),
                                 [](const model::Block& b) { return b.kind == model::BlockKind::User; });
  // The search runs from the back to find the newest user block; reaching rend means none was
  // added.
  ASSERT_NE(user, m.blocks.rend());
  EXPECT_EQ(user->body, "look [Image #1]\n◇ Image · clip.png · 3B  [preview] [path]");
}

TEST_F(Probe, AFailedProbeSendsTheTextAndTheLastRequestWins) {
  m.running = true;
  m.set_input_full("just text");
  image_attach::try_attach_os_clipboard_image(m);
  EXPECT_TRUE(send(prompt_send::submit_prompt).empty());
  // The second request replaces the parked submit instead of queueing behind it, so the text goes
  // out once.
  EXPECT_TRUE(send(prompt_send::send_interject).empty());
  EXPECT_EQ(m.parked_send, ParkedSend::SendNow);
  const auto sent = report(failed());
  // With a turn running, the cancel has to precede the interject. The failed probe costs the image
  // but not the text.
  EXPECT_EQ(types_of(sent), (std::vector<std::string>{"session.cancel", "session.interject"}));
  EXPECT_EQ(sent[1]["payload"]["text"], "just text");
}

TEST_F(Probe, AResultFromAClearedSessionIsDropped) {
  m.set_input_full("draft");
  image_attach::try_attach_os_clipboard_image(m);
  ASSERT_EQ(started.size(), 1u);
  // Kept from before the clear, since a result stamped with the new epoch would be accepted.
  const std::uint64_t epoch = started[0];
  m.clear_session_state();
  EXPECT_EQ(m.image_probes_running, 0u);
  m.set_input_full("new session");
  EXPECT_TRUE(report({image("old.png"), "", epoch}).empty());
  EXPECT_EQ(m.input, "new session");
  EXPECT_TRUE(m.pending_images.empty());
  // Clearing already set the counter to 0, so the late result must not count it down again.
  EXPECT_EQ(m.image_probes_running, 0u);
}

TEST_F(Probe, ARefusedThreadLeavesNothingWaiting) {
  // Overrides the fixture's seam with a start that throws the error std::thread gives when the
  // system has no thread left.
  image_attach::ScopedProbeSeam refusing{
      [] { return true; },
      [](std::uint64_t) { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); }};
  m.set_input_full("hello");
  EXPECT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  EXPECT_EQ(m.image_probes_running, 0u);
  // Only the prefix is compared because the rest is the system's own error text.
  EXPECT_TRUE(m.status.starts_with("image probe failed · ")) << m.status;
  // The prompt leaves at once: had the failed start stayed counted as running, this send would be
  // parked with no result ever coming to release it.
  EXPECT_EQ(types_of(send(prompt_send::submit_prompt)), (std::vector<std::string>{"session.prompt"}));
}

TEST(DataUri, SavedAsAPrivateAttachment) {
  TempDir dir;
  const std::string cwd = fs::canonical(dir.root).string();
  const auto saved = image_attach::spill_image_data_uri(cwd, "data:image/jpeg;base64,/9j/4A==");
  ASSERT_TRUE(saved.ok()) << saved.error;
  EXPECT_EQ(fs::path(saved.path).parent_path(), fs::path(cwd) / ".quorle" / "attachments");
  EXPECT_TRUE(fs::path(saved.path).filename().string().starts_with("image-"));
  // The extension follows the media type, with jpeg shortened to jpg.
  EXPECT_EQ(fs::path(saved.path).extension(), ".jpg");
  EXPECT_EQ(read_file(saved.path), std::string("\xff\xd8\xff\xe0"));

  // Each URI breaks one rule. Media types match exactly, so PNG in capitals and image/jpg are
  // refused. The last payload has a valid length, a multiple of 4, and would decode to 20,000,004
  // / 4 * 3 = 15,000,003 bytes, just over the limit.
  const struct {
    std::string uri;
    const char* error;
  } cases[] = {
      {"data:image/png;base64", "invalid image data URI"},
      {"data:image/png,iVBO", "image data must be base64"},
      {"data:;base64,iVBO", "unsupported clipboard image format"},
      {"data:image/png;base6,iVBO", "image data must be base64"},
      {"data:image/PNG;base64,iVBO", "unsupported clipboard image format"},
      {"data:image/jpg;base64,iVBO", "unsupported clipboard image format"},
      {"data:image/svg+xml;base64,iVBO", "unsupported clipboard image format"},
      {"data:image/png;base64,", "invalid base64 length"},
      {"data:image/png;base64,iV*O", "invalid base64 character"},
      {"data:image/png;base64," + std::string(20'000'004, 'A'), "image clipboard payload exceeds 15MB"},
  };
  // The label is cut to 40 characters because one of the URIs is 20 MB long.
  for (const auto& c : cases)
    EXPECT_EQ(image_attach::spill_image_data_uri(cwd, c.uri).error, c.error) << c.uri.substr(0, 40);
}

TEST_F(Probe, PastedImagesAndBlankPastes) {
  prompt::handle_paste(m, "data:image/png;base64,iVBORw0K");
  // The chip is there as soon as the paste returns; a data URI is saved directly and needs no
  // probe.
  EXPECT_EQ(m.input, "[Image #1] ");
  EXPECT_EQ(m.status, "image attached · [Image #1]");
  EXPECT_TRUE(m.pending_images[0].path.starts_with(m.cwd + "/.quorle/attachments/image-"));
  // A data URI that cannot be saved asks the clipboard, then says why.
  has_image = false;
  // Steps past the 700 ms after the first attachment, during which a clipboard request is taken
  // without asking.
  m.clock.advance(1s);
  prompt::handle_paste(m, "data:image/tiff;base64,AAAA");
  EXPECT_EQ(m.status, "image paste failed · unsupported clipboard image format");
  // A blank paste asks the desktop clipboard.
  has_image = true;
  prompt::handle_paste(m, " \n ");
  // The one start belongs to the blank paste; neither data URI above started a probe.
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(m.status, "attaching image…");
}

TEST_F(Probe, FoldingMovesTheSentImagesIntoTheBody) {
  const std::string a = image("a.png");
  const std::string b = image("b.png");
  m.note_pending_image(a);
  m.note_pending_image(b);
  m.set_input_full("[Image #1] and [Image #2]");
  model::Block preview;
  preview.kind = model::BlockKind::System;
  preview.title = "◇ Image · a.png";
  m.blocks.push_back(preview);
  // Only images whose number appears in the body move. Image 2 gains a line with its name and size
  // and leaves the pending list.
  EXPECT_EQ(m.fold_pending_images_into_user_body("only [Image #2]"),
            "only [Image #2]\n◇ Image · b.png · 3B  [preview] [path]");
  ASSERT_EQ(m.pending_images.size(), 1u);  // image 1 stays with the draft
  EXPECT_EQ(m.pending_images[0].n, 1u);
  // The preview pushed above was the last block, and folding must not leave an image chip in that
  // place.
  EXPECT_TRUE(m.blocks.empty() || !model::AppModel::block_is_image_chip(m.blocks.back()));
  // A body that already names the file gets no second line.
  m.locale = "zh-CN";
  // The existing line is recognised although it is indented and lacks the preview and path labels.
  // Image 1 still leaves the pending list.
  EXPECT_EQ(m.fold_pending_images_into_user_body("[Image #1]\n  ◇ Image · a.png · 3B"),
            "[Image #1]\n  ◇ Image · a.png · 3B");
  EXPECT_TRUE(m.pending_images.empty());
}

TEST(ProbeThread, SavesTheClipboardImageAndReportsOnTheBus) {
  test_support::StubTools stubs(std::map<std::string, std::string>{{"WAYLAND_DISPLAY", "w"}});
  // Answers the two calls a probe makes: first the offered types, then the bytes of the chosen
  // one.
  stubs.stub("wl-paste", "case \"$1\" in --list-types) printf 'image/png\\n' ;; -t) printf 'PNGDATA' ;; esac");
  TempDir dir;
  BusChannel bus = bus_channel();
  // The sender must be registered before the probe starts, as the result comes back through it.
  register_image_bus_tx(bus.tx);
  AppModel m = frozen_model();
  m.screen = Screen::Session;
  m.cwd = fs::canonical(dir.root).string();
  ASSERT_TRUE(image_attach::try_attach_os_clipboard_image(m));
  // The 30 seconds are only an upper bound for a slow machine; a message ends the wait at once.
  const auto msg = bus.rx.recv_timeout(30s);
  ASSERT_TRUE(msg.has_value());
  const auto* done = std::get_if<BusMsg::ImageProbeDone>(&msg->value);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(done->path) << done->error;
  EXPECT_EQ(read_file(*done->path), "PNGDATA");
  image_attach::apply_image_probe_done(m, *done);
  EXPECT_EQ(m.input, "[Image #1] ");
  // The exact log shows that the types were listed once and the image was fetched once.
  EXPECT_EQ(stubs.calls("wl-paste"), "[--list-types]\n[-t][image/png]\n");
  register_image_bus_tx(bus_channel().tx);  // let go of this test's bus
}
