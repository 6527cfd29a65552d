// The whole interface under hostile input: each input is a sequence of
// steps run through the real main loop, an agent event for one of the
// surfaces (permission requests, questions, forms, URL requests, plan
// review, panels, the resume and project pickers, tasks, workers, the
// dashboard) or any other, a key, a paste, a mouse event, a resize or a
// step of the clock. After every step the frame is drawn into a model
// terminal: no cell may hold a control character, and the bytes written
// may hold no escape sequence the frame writer does not emit itself.

#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "a2p/a2p_dispatch.hpp"
#include "app/terminal_session.hpp"
#include "app/tui_loop.hpp"
#include "base/utf8.hpp"
#include "config/theme.hpp"
#include "link/bus.hpp"
#include "link/protocol.hpp"
#include "model/model.hpp"
#include "model_checks.hpp"
#include "payload_maker.hpp"
#include "termui/terminal.hpp"
#include "termui/width.hpp"
#include "vt_screen.hpp"

namespace {

using fuzz_checks::fail;
using fuzz_payload::json;
using termui::Key;
using termui::KeyCode;
using termui::KeyModifiers;

// Turns one fuzzer input into a session of up to 48 steps against app::tui_loop, with callbacks in
// place of the real terminal. The payload maker, the event builder and the key and mouse helpers
// share one FuzzedDataProvider, so adding or moving a draw changes what saved inputs mean. The
// poll callback draws steps and either sends an envelope on the bus or queues a terminal event,
// the read callback empties that queue, and the draw callback paints and runs the checks.
// LLVMFuzzerInitialize has to run first, since it fills the scratch path handed to each model.
std::string g_scratch;  // the working directory: pastes and attachments land here

// permission_request() picks the input shape by these names: AskUserQuestion and McpElicitation
// have their own, the other four share the command shape.
constexpr std::string_view kTools[] = {"Bash", "Edit", "Write", "WebFetch", "AskUserQuestion", "McpElicitation"};
constexpr std::string_view kFieldTypes[] = {"string", "number", "integer", "boolean", "array", "object"};
constexpr std::string_view kPhases[] = {"running", "queued", "blocked", "needs_input", "done", "failed", "working"};
// Drawn independently of kRowIds, so a row with an "edit:" id may well arrive as a header or a
// toggle.
constexpr std::string_view kRowKinds[] = {"edit", "input", "toggle", "action", "header", "choice", "info"};
constexpr std::string_view kRowIds[] = {"edit:name", "set:model", "apiKey", "edit:batch:paste", "block", "x"};
constexpr std::string_view kPanelIds[] = {"settings", "provider-form-openai", "models", "help", "p"};
constexpr std::string_view kTaskIds[] = {"t1", "t2", "bg-1", "monitor-1", ""};
constexpr std::string_view kStates[] = {"running", "completed", "failed", "permission", "paused", "stalled"};

// Payloads shaped as the surfaces read them, filled with hostile text.
class SurfaceEvents {
 public:
  // Keeps both references, so the provider and the maker must outlive this object. The maker has
  // to draw from the same provider, as it does in LLVMFuzzerTestOneInput.
  SurfaceEvents(FuzzedDataProvider& in, fuzz_payload::PayloadMaker& make) : in_(in), make_(make) {}

  // One event: a type and its payload.
  std::pair<std::string, json> next() {
    // Fifteen equally likely values: 0 and 1 both give a permission request, 13 and 14 have no
    // case and reach the default. A provider with no bytes left returns the low end of a range, so
    // an event begun at the very end of the input is a permission request.
    switch (in_.ConsumeIntegralInRange(0, 14)) {
      case 0:
      case 1:
        return {"permission.request", permission_request()};
      case 2:
        return {"permission.resolved", {{"requestId", id()}, {"outcome", make_.word()}, {"reason", make_.text()}}};
      case 3:
        return {in_.ConsumeBool() ? "plan.present" : "plan.snapshot",
                {{"content", lines(6)}, {"toolCallId", id()}, {"planId", id()}, {"title", make_.text()}}};
      case 4:
        // One in five closes a panel. Both arms spell out the pair type because the conditional
        // operator needs a common type and braces alone have none.
        return in_.ConsumeIntegralInRange(0, 4) == 0 ? std::pair<std::string, json>{"panel.close", {{"id", panel_id()}}}
                                                     : std::pair<std::string, json>{"panel.open", panel()};
      case 5:
        return {"resume.list", resume_list()};
      case 6:
        return background_task();
      case 7:
        return {"parallel.roster", {{"workers", workers()}}};
      case 8:
        return parallel_other();
      case 9:
        return {"host.roster", host_roster()};
      case 10:
        // One payload serves both types: snapshot() fills the fields of either, whichever is sent.
        return {in_.ConsumeBool() ? "todos.snapshot" : "prompt.queue.snapshot", snapshot()};
      case 11:
        return {
            pick(std::initializer_list<std::string_view>{"ui.enter_session", "ui.force_session", "session.rewind.open",
                                                         "agent.running", "agent.idle", "session.started"}),
            make_.object(2)};
      case 12:  // what the window title names: the model and the running tool
        if (in_.ConsumeBool()) return {"route.changed", {{"model", make_.text()}, {"provider", make_.text()}}};
        return {"tool.start",
                {{"blockId", id()},
                 {"tool", in_.ConsumeBool() ? pick(kTools) : make_.text()},
                 {"summary", make_.text()},
                 {"detail", make_.text()}}};
      default: {
        // Draws from the dispatcher's own table, so a route added there is reached without a
        // change here. The table must not be empty, or size() - 1 would wrap around.
        const auto routes = a2p_dispatch::routes();
        return {std::string(routes[in_.ConsumeIntegralInRange<std::size_t>(0, routes.size() - 1)].type),
                make_.object(3)};
      }
    }
  }

 private:
  // Takes arrays and initializer lists alike through std::begin and std::size. The list needs at
  // least one entry: six tools give the range 0 to 5, while an empty list would wrap to the
  // largest size_t.
  template <typename List>
  std::string pick(const List& list) {
    return std::string(*(std::begin(list) + in_.ConsumeIntegralInRange<std::size_t>(0, std::size(list) - 1)));
  }
  std::string id() {
    // One id in eight is free text, the others come from a shared table. That reuse is what lets a
    // permission.resolved name a request that an earlier event opened.
    return in_.ConsumeIntegralInRange(0, 7) == 0 ? make_.text() : std::string(make_.pick(fuzz_payload::kIds));
  }
  std::string panel_id() { return in_.ConsumeIntegralInRange(0, 5) == 0 ? make_.text() : pick(kPanelIds); }
  // The upper bound is included: count(4) gives 0 to 4, so lists may be empty.
  std::size_t count(std::size_t most) { return in_.ConsumeIntegralInRange<std::size_t>(0, most); }
  // A value of the expected type most of the time, of any type otherwise.
  json maybe(json expected) { return in_.ConsumeIntegralInRange(0, 9) == 0 ? make_.value(1) : std::move(expected); }

  std::string lines(std::size_t most) {
    std::string out;
    // count() stands in the loop's init so that it is drawn once; in the condition it would draw a
    // new limit on each pass. Each piece gets its own newline, so two pieces "a" and "b" give
    // "a\nb\n" and a count of 0 gives an empty string.
    for (std::size_t i = count(most); i > 0; --i) out += make_.text() + "\n";
    return out;
  }

  json options() {
    // Set to an array explicitly, because a default json is null and a count of 0 would then send
    // null instead of an empty list.
    json out = json::array();
    for (std::size_t i = count(4); i > 0; --i) out.push_back({{"label", make_.text()}, {"description", make_.text()}});
    return out;
  }

  json schema() {
    json props = json::object();
    json required = json::array();
    // Names may repeat. The later property then replaces the earlier one in props, while required
    // can list the same name twice.
    for (std::size_t i = count(5); i > 0; --i) {
      const std::string name = in_.ConsumeBool() ? std::string(make_.word()) : make_.text();
      json p{{"type", pick(kFieldTypes)}, {"title", make_.text()}, {"description", make_.text()}};
      if (in_.ConsumeBool()) p["enum"] = json::array({make_.text(), make_.text()});
      if (in_.ConsumeBool()) p["items"] = {{"enum", json::array({make_.text(), std::string(make_.word())})}};
      if (in_.ConsumeBool()) p["default"] = make_.value(1);
      // The bound is chosen without a look at the type, so a boolean field may carry maxItems. The
      // value on the right of the assignment is drawn before the name on the left.
      if (in_.ConsumeBool())
        p[pick(std::initializer_list<std::string_view>{"minimum", "maximum", "minLength", "maxLength", "minItems",
                                                       "maxItems"})] = make_.value(0);
      if (in_.ConsumeBool()) p["format"] = pick(std::initializer_list<std::string_view>{"email", "uri", "date"});
      // p is complete by the time maybe() decides, so its draws are spent even when an unrelated
      // value takes its place.
      props[name] = maybe(std::move(p));
      if (in_.ConsumeBool()) required.push_back(name);
    }
    // The three levels are spoiled separately: a single property, the whole property map or the
    // required list can each have the wrong type while the rest stays well formed.
    return {{"type", "object"}, {"properties", maybe(std::move(props))}, {"required", maybe(std::move(required))}};
  }

  json permission_request() {
    // One tool name in ten is free text. Unless it happens to spell one of the two special names
    // below, it gets the command shape.
    const std::string tool = in_.ConsumeIntegralInRange(0, 9) == 0 ? make_.text() : pick(kTools);
    json input;
    if (tool == "AskUserQuestion") {
      json questions = json::array();
      for (std::size_t i = count(3); i > 0; --i)
        questions.push_back({{"question", make_.text()},
                             {"header", make_.text()},
                             {"multiSelect", in_.ConsumeBool()},
                             {"options", maybe(options())}});
      input = {{"questions", maybe(std::move(questions))}};
    } else if (tool == "McpElicitation") {
      input = {{"serverName", make_.text()}, {"message", make_.text()}};
      // A request carries either a url with its mode or a requestedSchema, not both. The schema
      // form leaves mode out altogether.
      if (in_.ConsumeBool()) {
        input["mode"] = "url";
        input["url"] = maybe("https://" + make_.text() + "/" + make_.text());
      } else {
        input["requestedSchema"] = maybe(schema());
      }
    } else {
      input = {
          {"command", make_.text()}, {"file_path", make_.text()}, {"url", make_.text()}, {"description", make_.text()}};
    }
    // The outer maybe() can replace the whole input, on top of the parts already spoiled inside
    // it, so a reader has to check the type at each level.
    return {{"requestId", id()},
            {"tool", tool},
            {"summary", make_.text()},
            {"input", maybe(std::move(input))},
            {"alwaysAllowHint", maybe(in_.ConsumeBool())}};
  }

  json panel() {
    json rows = json::array();
    for (std::size_t i = count(6); i > 0; --i)
      rows.push_back({{"id", in_.ConsumeBool() ? pick(kRowIds) : make_.text()},
                      {"label", make_.text()},
                      {"value", maybe(make_.text())},
                      {"kind", pick(kRowKinds)},
                      {"hint", make_.text()}});
    return {{"id", panel_id()}, {"title", make_.text()}, {"rows", maybe(std::move(rows))}, {"footer", make_.text()}};
  }

  json resume_list() {
    // Half of the paths are the scratch folder, which exists, so that a picked session can get
    // past a check for a real directory.
    json sessions = json::array();
    for (std::size_t i = count(5); i > 0; --i)
      sessions.push_back({{"id", id()},
                          {"title", make_.text()},
                          {"preview", make_.text()},
                          {"when", make_.text()},
                          {"source", in_.ConsumeBool() ? std::string("quorle") : make_.text()},
                          {"path", in_.ConsumeBool() ? g_scratch : make_.text()},
                          {"searchText", make_.text()},
                          {"project", make_.text()},
                          {"resumable", in_.ConsumeBool()}});
    return {{"sessions", maybe(std::move(sessions))}, {"sourceFilter", make_.text()}};
  }

  std::pair<std::string, json> background_task() {
    static constexpr std::string_view kTypes[] = {"background.task.started", "background.task.progress",
                                                  "background.task.permission", "background.task.completed"};
    // The same set of fields goes with all four types. Half of the task ids come from a table of
    // five, so a progress or completed event can meet a task that an earlier one started; the rest
    // may name a task nobody announced.
    return {pick(kTypes),
            {{"taskId", in_.ConsumeBool() ? pick(kTaskIds) : make_.text()},
             {"title", make_.text()},
             {"detail", make_.text()},
             {"kind", in_.ConsumeBool() ? std::string("background") : make_.text()},
             {"state", pick(kStates)},
             {"ok", in_.ConsumeBool()},
             {"result", make_.text()},
             {"error", make_.text()},
             {"tool", make_.text()},
             {"summary", make_.text()},
             {"progressDone", make_.value(0)},
             {"progressTotal", make_.value(0)},
             {"restored", in_.ConsumeIntegralInRange(0, 5) == 0}}};
  }

  // Ends in maybe() itself, which is why the callers put the result into their payload without
  // wrapping it again. Phase and status are separate draws and may contradict each other, such as
  // done with running.
  json workers() {
    json out = json::array();
    for (std::size_t i = count(4); i > 0; --i)
      out.push_back({{"name", make_.text()},
                     {"phase", pick(kPhases)},
                     {"status", pick(kPhases)},
                     {"model", make_.text()},
                     {"headline", make_.text()},
                     {"agentId", id()},
                     {"lastActivity", make_.text()},
                     {"testsPassed", make_.value(0)},
                     {"stalled", in_.ConsumeBool()}});
    return maybe(std::move(out));
  }

  std::pair<std::string, json> parallel_other() {
    json items = json::array();
    for (std::size_t i = count(3); i > 0; --i)
      items.push_back({{"agentId", id()}, {"name", make_.text()}, {"question", make_.text()}, {"text", make_.text()}});
    static constexpr std::string_view kTypes[] = {"parallel.needs_input", "parallel.ledger", "parallel.merge",
                                                  "parallel.aggregate"};
    return {pick(kTypes),
            {{"total", make_.value(0)},
             {"items", maybe(std::move(items))},
             {"goal", make_.text()},
             {"done", make_.value(0)},
             {"ok", in_.ConsumeBool()},
             {"workers", workers()},
             {"text", make_.text()}}};
  }

  // attachedId is drawn apart from the session list, so it may name a session that is not in it,
  // and two sessions may share one hostId.
  json host_roster() {
    json sessions = json::array();
    for (std::size_t i = count(4); i > 0; --i)
      sessions.push_back({{"hostId", id()},
                          {"kind", in_.ConsumeBool() ? std::string("primary") : std::string("agent")},
                          {"title", make_.text()},
                          {"phase", pick(kPhases)},
                          {"killable", in_.ConsumeBool()}});
    return {{"attachedId", id()}, {"sessions", maybe(std::move(sessions))}};
  }

  json snapshot() {
    json lines = json::array();
    json items = json::array();
    for (std::size_t i = count(5); i > 0; --i) {
      lines.push_back((in_.ConsumeBool() ? "[x] " : "[ ] ") + make_.text());
      items.push_back({{"id", id()}, {"text", make_.text()}, {"kind", make_.word()}, {"hold", in_.ConsumeBool()}});
    }
    return {{"lines", maybe(std::move(lines))},
            {"items", maybe(std::move(items))},
            {"completed", make_.value(0)},
            {"todoCount", make_.value(0)}};
  }

  FuzzedDataProvider& in_;
  fuzz_payload::PayloadMaker& make_;
};

// Keys people press, the ones the surfaces name first. Ctrl+G is left out:
// it hands the terminal to an external editor.
termui::KeyEvent key(FuzzedDataProvider& in) {
  static constexpr Key kKeys[] = {Key::Enter, Key::Esc,    Key::Tab,      Key::BackTab, Key::Backspace,
                                  Key::Up,    Key::Down,   Key::Left,     Key::Right,   Key::Home,
                                  Key::End,   Key::PageUp, Key::PageDown, Key::Delete};
  // A UTF-32 literal, so that each index is one whole code point; in UTF-8 an index could land in
  // the middle of the emoji.
  static constexpr std::u32string_view kChars = U"ynaqYNAQjkrpsdx/?!@ 1234.:,-ö中😀\t";
  termui::KeyEvent k;
  // A third of the keys are named ones. Of the remaining two thirds a tenth is any ASCII code,
  // which makes 1 in 15 overall, and the rest come from kChars.
  if (in.ConsumeIntegralInRange(0, 2) == 0) {
    k.code = KeyCode(kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)]);
  } else if (in.ConsumeIntegralInRange(0, 9) == 0) {
    k.code = KeyCode::Char(in.ConsumeIntegralInRange<char32_t>(0, 0x7f));  // control characters too
  } else {
    k.code = KeyCode::Char(kChars[in.ConsumeIntegralInRange<std::size_t>(0, kChars.size() - 1)]);
  }
  // Modifiers appear on one key in eight and are masked to the low four bits. The mask belongs to
  // the first arm only; the other arm is plain zero.
  const std::uint8_t mods = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<std::uint8_t>() & 0x0f : 0;
  k.modifiers = static_cast<KeyModifiers>(mods);
  // Runs after both the code and the modifiers are set, since either draw can complete the
  // combination. It drops all modifiers, not just Ctrl, and leaves the bare letter.
  if (termui::has(k.modifiers, KeyModifiers::Ctrl) && (k.code.is_char(U'g') || k.code.is_char(U'G')))
    k.modifiers = KeyModifiers::None;
  if (in.ConsumeIntegralInRange(0, 15) == 0) k.kind = termui::KeyKind::Release;
  return k;
}

termui::MouseEvent mouse(FuzzedDataProvider& in, termui::Size size) {
  termui::MouseEvent e;
  // The casts rely on the drawn ranges matching the enums: a kind numbered above 7 or a button
  // above 2 would not be drawn until the range is widened.
  e.kind = static_cast<termui::MouseKind>(in.ConsumeIntegralInRange(0, 7));
  e.button = static_cast<termui::MouseButton>(in.ConsumeIntegralInRange(0, 2));
  // Goes past the edge on purpose: a width of 80 has columns 0 to 79, and the range also yields
  // 80, 81 and 82. Rows do the same.
  e.column = in.ConsumeIntegralInRange<std::uint16_t>(0, size.width + 2);
  e.row = in.ConsumeIntegralInRange<std::uint16_t>(0, size.height + 2);
  e.modifiers =
      static_cast<KeyModifiers>(in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeIntegral<std::uint8_t>() & 0x0f : 0);
  return e;
}

// The cells of the frame: none may hold a control character, which the
// terminal would obey instead of showing, or a bidi control, which would
// reorder the row.
void check_cells(const termui::Buffer& buf) {
  const termui::Rect a = buf.area();
  for (std::uint16_t y = a.y; y < a.y + a.height; ++y) {
    for (std::uint16_t x = a.x; x < a.x + a.width; ++x) {
      const std::string_view s = buf.at(x, y).symbol();
      // A cell's symbol can hold several code points, such as a letter with combining marks. The
      // loop has no increment because decode() moves i past each one.
      for (std::size_t i = 0; i < s.size();)
        if (termui::is_filtered(utf8::decode(s, i))) fail("frame", "control character in a cell");
    }
  }
}

// Bytes outside the frame are the window title and the tab progress only,
// whole sequences with no control character inside.
void check_raw(std::string_view bytes) {
  // Checked over the whole chunk first, so the decode() calls below work on valid text.
  if (!utf8::valid(bytes)) fail("title", "bytes outside the frame are not UTF-8");
  while (!bytes.empty()) {
    // No state is kept between calls, so a sequence split over two writes would fail here. Plain
    // text between two sequences fails as well, because each round must begin with one of the two
    // prefixes.
    const bool title = bytes.starts_with("\x1b]0;");
    if (!title && !bytes.starts_with("\x1b]9;4;")) fail("title", "a sequence other than the title or the progress");
    // Four bytes for the title prefix and six for the progress one. A new prefix needs its own
    // length here.
    bytes.remove_prefix(title ? 4 : 6);
    std::size_t i = 0;
    for (;;) {
      // fail() must not return: the next statement reads bytes[i], which would be past the end.
      if (i >= bytes.size()) fail("title", "an unterminated sequence");
      if (bytes[i] == '\x07') {
        ++i;
        break;
      }
      // Both terminators are tested before the control check, which would otherwise reject them.
      // An ESC without a backslash after it is no terminator and falls through to that check.
      if (bytes.substr(i, 2) == "\x1b\\") {
        i += 2;
        break;
      }
      const char32_t c = utf8::decode(bytes, i);
      if (termui::is_control(c)) fail("title", "a control character inside the title");
    }
    bytes.remove_prefix(i);
  }
}

// The real terminal's place: its frames go to a model terminal of the same
// size, checked as they are drawn.
struct FakeTerminal {
  termui::Size size{80, 24};
  // Declared before term and so destroyed after it: the terminal's writer feeds this screen.
  std::unique_ptr<vt::Screen> screen;
  std::unique_ptr<termui::Terminal> term;
  // Call this before the first draw, as both pointers start out null. Screen and terminal are
  // replaced together, so neither keeps cells of the old size. The writer captures this, so the
  // struct must stay where it is and not be copied or moved.
  void resize(termui::Size s) {
    size = s;
    screen = std::make_unique<vt::Screen>(s.width, s.height);
    term = std::make_unique<termui::Terminal>(
        [this](std::string_view b) {
          // Looks the screen up at each write instead of holding a pointer to it, and reports
          // success each time, so failing writes are not covered.
          screen->feed(b);
          return std::error_code{};
        },
        s);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No preferences file, no program to start, no clipboard sequence on the
  // real terminal, and a scratch folder for whatever a paste saves.
  for (const char* name : {"HOME", "USERPROFILE", "QUORLE_CONFIG_DIR", "QUORLE_PAGER_UI_JSON", "QUORLE_PAGER_TOML",
                           "QUORLE_COPY_FILE", "DIDI_COPY_FILE", "TMUX", "STY", "VISUAL", "EDITOR"})
    ::unsetenv(name);
  ::setenv("PATH", "/nonexistent", 1);
  ::setenv("QUORLE_CLIPBOARD_NO_OSC52", "1", 1);
  // The system's temporary folder is asked for before TMPDIR is changed below. mkdtemp() writes
  // the final name over the six X characters, hence the writable string and the copy into
  // g_scratch only afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "quorle-surface-fuzz-XXXXXX").string();
  if (!::mkdtemp(dir.data())) std::abort();
  g_scratch = dir;
  // atexit() takes a plain function pointer, so the lambda captures nothing and reads the global.
  // The error_code overload keeps a failed removal from throwing during exit. An abort skips this
  // handler, and the folder then stays behind.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_scratch, ec);
  });
  ::setenv("TMPDIR", dir.c_str(), 1);
  // The working directory stays: libFuzzer names the corpus and the crash
  // files relative to it. The model's own folder is the scratch one.
  P2A_OUT.set(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  theme::ACTIVE_THEME = 0;  // "ui.theme" changes it process-wide
  FuzzedDataProvider in(data, size);
  fuzz_payload::PayloadMaker make(in);
  SurfaceEvents events(in, make);

  model::AppModel m;
  // Frozen at fixed instants so that timing depends on the input alone: apart from the clock
  // steps, which advance it, time stands still between frames.
  m.clock.freeze(time_source::Instant{} + std::chrono::hours(1000),
                 time_source::WallTime{} + std::chrono::seconds(1'772'700'000));
  app::prepare_model(m, in.ConsumeBool() ? std::vector<std::string>{"quorle-pager", "--session"}
                                         : std::vector<std::string>{"quorle-pager"});
  FakeTerminal t;
  // Starts between 20x6 and 160x50. The resize steps go further, down to 1x1 and up to 200x60.
  t.resize({in.ConsumeIntegralInRange<std::uint16_t>(20, 160), in.ConsumeIntegralInRange<std::uint16_t>(6, 50)});
  m.width = t.size.width;
  m.height = t.size.height;
  // Set after prepare_model(), so it overrides whatever folder that call chose.
  m.cwd = g_scratch;

  BusChannel bus = bus_channel();
  std::deque<termui::Event> pending;
  int steps = 0;
  // Names the latest step in failure messages, so that a bad frame points to the event that led to
  // it.
  std::string last = "start";

  app::LoopTerminal io{
      [&](const std::function<void(termui::Frame&)>& paint) {
        // The draw comes first because the checks read its results: the buffer just painted and
        // the sequences the model terminal did not recognise. The draw's own error is handed back
        // only after they pass.
        const std::error_code ec = t.term->draw(paint);
        check_cells(t.term->screen());
        if (!t.screen->unknown().empty()) fail(last, "foreign escape sequence: " + t.screen->unknown().front());
        fuzz_checks::check(m, last);
        return ec;
      },
      [&](std::chrono::milliseconds timeout, std::error_code& ec) {
        // An unread event is reported again without drawing a step, so queued input is delivered
        // before anything new is made.
        if (!pending.empty()) return true;
        if (timeout == std::chrono::milliseconds(0)) return false;  // one step per pass, each with its frame
        // Whatever a step saved stays in the scratch folder.
        m.cwd = g_scratch;
        // The cap bounds the time one input can take; bytes left after 48 steps go unused.
        while (in.remaining_bytes() > 0 && steps < 48) {
          ++steps;
          switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
            case 1:
            case 2: {
              auto [type, payload] = events.next();
              last = type;
              protocol::Envelope e;
              e.dir = "a2p";
              e.type = type;
              e.payload = std::move(payload);
              // Sent over the bus rather than queued, hence the false below: the terminal has
              // nothing to read, and the loop finds the message at bus.rx.
              bus.tx.send(BusMsg{std::move(e)});
              return false;
            }
            case 3:
            case 4:
            case 5:
              // pending is empty at this point, because a non-empty queue returned at the top.
              // back() is therefore the event just added, here and in the other input cases.
              pending.push_back(key(in));
              last = termui::describe(pending.back());
              return true;
            case 6:
              pending.push_back(termui::PasteEvent{in.ConsumeBool() ? make.text() : make.text() + "\n" + make.text()});
              last = "paste";
              return true;
            case 7:
              pending.push_back(mouse(in, t.size));
              last = termui::describe(pending.back());
              return true;
            case 8: {
              const termui::Size s{in.ConsumeIntegralInRange<std::uint16_t>(1, 200),
                                   in.ConsumeIntegralInRange<std::uint16_t>(1, 60)};
              // The terminal takes the new size before the event is queued, as a real one has
              // already changed when the program hears of it. The model's width and height are
              // left to the loop.
              t.resize(s);
              pending.push_back(termui::ResizeEvent{s.width, s.height});
              last = termui::describe(pending.back());
              return true;
            }
            default:
              // Up to 12 seconds at a time. Only this case stays in the while loop, so consecutive
              // clock steps add up: 5,000 and 7,000 ms reach the loop as one jump of 12 seconds.
              m.clock.advance(std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 12'000)));
              last = "clock";
              break;
          }
        }
        // A bus step also returns false, so the error code is what tells the end of the input from
        // a quiet poll.
        ec = std::make_error_code(std::errc::interrupted);  // the input has run out
        return false;
      },
      [&](std::error_code&) -> std::optional<termui::Event> {
        if (pending.empty()) return std::nullopt;
        termui::Event e = std::move(pending.front());
        pending.pop_front();
        return e;
      },
      [&](std::string_view bytes) { check_raw(bytes); },
  };
  (void)app::tui_loop(io, bus.rx, m);
  return 0;
}
