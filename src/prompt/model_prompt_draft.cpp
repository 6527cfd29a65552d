// Editing the prompt draft: a text with a character-index cursor. Image chip
// tokens ("[Image #N]") are removed and stepped over as one unit.

#include <algorithm>
#include <filesystem>

#include "base/display_width.hpp"
#include "base/strings.hpp"
#include "base/utf8.hpp"
#include "input/image_chip.hpp"
#include "model/model.hpp"

namespace model {
namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// Gives one element per character, so a cursor value indexes it directly. decode moves `i` past
// the bytes it read.
std::vector<char32_t> decode_all(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) out.push_back(utf8::decode(s, i));
  return out;
}

// The token that ends exactly at `c`, else one holding position `c - 1`.
const std::pair<std::size_t, std::size_t>* token_before(const Ranges& tokens, std::size_t c) {
  for (const auto& r : tokens)
    if (r.second == c) return &r;
  for (const auto& r : tokens)
    if (c > 0 && r.first <= c - 1 && c - 1 < r.second) return &r;
  return nullptr;
}

// The token that starts at `c`, else one holding position `c`.
const std::pair<std::size_t, std::size_t>* token_after(const Ranges& tokens, std::size_t c) {
  for (const auto& r : tokens)
    if (r.first == c) return &r;
  for (const auto& r : tokens)
    if (r.first <= c && c < r.second) return &r;
  return nullptr;
}

}  // namespace

// Counts characters, the unit of `cursor`; each access to the bytes of `input` first goes through
// utf8::byte_offset.
std::size_t AppModel::input_len_chars() const { return utf8::char_count(input); }

std::size_t AppModel::prompt_display_row_count(std::size_t width) const {
  return draft_display_rows(width).size();
}

// A limit of 0 rows is treated as 1, and an empty draft does not scroll whatever the limit.
bool AppModel::prompt_draft_needs_scroll(std::size_t width, std::size_t max_rows) const {
  return !input.empty() && prompt_display_row_count(width) > std::max<std::size_t>(max_rows, 1);
}

// Anchor and head may come in either order, so they are sorted as (line, column) pairs first. The
// column is then used as a character index into the whole draft, cut to its length; an empty range
// gives nothing.
std::optional<std::string> AppModel::prompt_selected_text() const {
  const auto& s = prompt_selection;
  if (!s.dragging && !s.finished) return std::nullopt;
  const auto a = std::make_pair(s.anchor_line, s.anchor_col);
  const auto h = std::make_pair(s.head_line, s.head_col);
  const std::size_t count = input_len_chars();
  const std::size_t from = std::min<std::size_t>(std::min(a, h).second, count);
  const std::size_t to = std::min<std::size_t>(std::max(a, h).second, count);
  if (from >= to) return std::nullopt;
  const std::size_t b0 = utf8::byte_offset(input, from);
  return input.substr(b0, utf8::byte_offset(input, to) - b0);
}

// The cursor is clamped first because `input` may have become shorter since it was set. It then
// advances by characters: inserting "é", two bytes in UTF-8, moves it by 1. An empty text returns
// early and leaves even the selection alone.
void AppModel::insert_str_at_cursor(std::string_view text) {
  if (text.empty()) return;
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  input.insert(utf8::byte_offset(input, cursor), text);
  cursor += utf8::char_count(text);
  last_input_edit_at = clock.now();
}

void AppModel::insert_char_at_cursor(char32_t ch) {
  std::string one;
  utf8::append(one, ch);
  insert_str_at_cursor(one);
}

// Both ends are clamped and the end is raised to the start, so a reversed range removes nothing.
// The cursor lands on the start in every case. Selection, pending images and the edit time are
// left to the callers.
void AppModel::remove_char_range(std::size_t start, std::size_t end) {
  const std::size_t count = input_len_chars();
  const std::size_t s = std::min(start, count);
  const std::size_t e = std::max(std::min(end, count), s);
  const std::size_t b0 = utf8::byte_offset(input, s);
  input.erase(b0, utf8::byte_offset(input, e) - b0);
  cursor = s;
}

// A chip that ends at the cursor or surrounds it goes as a whole: in "a[Image #1]" the token
// covers [1,11), so from cursor 11 all ten characters are removed and the cursor lands on 1.
void AppModel::backspace_at_cursor() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  if (cursor == 0) return;
  const Ranges tokens = image_token_char_ranges(input);
  if (const auto* t = token_before(tokens, cursor)) {
    remove_char_range(t->first, t->second);
  } else {
    remove_char_range(cursor - 1, cursor);
  }
  // Has to follow the removal, since it looks for tokens in the new text. An image with another
  // copy of its chip in the draft stays pending.
  sync_pending_images_with_draft();
  last_input_edit_at = clock.now();
}

// Mirrors backspace_at_cursor for the character or chip at the cursor. From inside a chip the
// whole chip goes and the cursor moves back to where it began.
void AppModel::delete_forward_at_cursor() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  if (cursor >= input_len_chars()) return;
  const Ranges tokens = image_token_char_ranges(input);
  if (const auto* t = token_after(tokens, cursor)) {
    remove_char_range(t->first, t->second);
  } else {
    const std::size_t keep = cursor;
    remove_char_range(cursor, cursor + 1);
    cursor = keep;
  }
  sync_pending_images_with_draft();
  last_input_edit_at = clock.now();
}

// Cuts to the end of the whole draft, later lines included, not just to the end of the current
// line.
void AppModel::kill_to_end() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  input.resize(utf8::byte_offset(input, cursor));
  clear_completions();
}

// Removes the white space before the cursor together with the word before it: in "see foo  " with
// the cursor at 9, `g` goes to 7 and then to 4, and "see " remains.
void AppModel::kill_word_before() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  if (cursor == 0) return;
  const std::vector<char32_t> chars = decode_all(input);
  std::size_t g = cursor;
  while (g > 0 && utf8::is_white_space(chars[g - 1])) --g;
  // Chips are tried before the word scan because a token contains a space: the scan would stop
  // there and leave "[Image" behind.
  const Ranges tokens = image_token_char_ranges(input);
  if (const auto* t = g > 0 ? token_before(tokens, g) : nullptr) {
    remove_char_range(t->first, cursor);
  } else {
    while (g > 0 && !utf8::is_white_space(chars[g - 1])) --g;
    remove_char_range(g, cursor);
  }
  sync_pending_images_with_draft();
  last_input_edit_at = clock.now();
}

// Empties the whole draft, other lines and pending images included.
void AppModel::kill_line() { clear_input_draft(); }

// Steps back one character, then on to the chip's start if that landed inside one: with a token at
// [1,11), cursor 11 becomes 10 and then 1.
void AppModel::cursor_left() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  if (cursor == 0) return;
  --cursor;
  for (const auto& r : image_token_char_ranges(input))
    if (r.first < cursor && cursor < r.second) cursor = r.first;
}

// A chip that starts at the cursor or surrounds it is crossed in one step to its end.
void AppModel::cursor_right() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  if (cursor >= input_len_chars()) return;
  const Ranges tokens = image_token_char_ranges(input);
  if (const auto* t = token_after(tokens, cursor)) {
    cursor = t->second;
  } else {
    ++cursor;
  }
}

// Works on lines of the draft, not on wrapped display rows. The search begins one byte before the
// cursor, so a cursor standing on a line break belongs to the line which that break ends: in
// "ab\ncd", cursor 4 goes to 3 and cursor 2 goes to 0. At offset 0 the search is skipped, as the
// subtraction would wrap.
void AppModel::cursor_home() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  const std::size_t at = utf8::byte_offset(input, cursor);
  const std::size_t nl = at == 0 ? std::string::npos : input.rfind('\n', at - 1);
  cursor = nl == std::string::npos ? 0 : utf8::char_index(input, nl + 1);
}

// A cursor already standing on a line break stays there, because the search includes its own
// position.
void AppModel::cursor_end() {
  prompt_selection = {};
  cursor = std::min(cursor, input_len_chars());
  const std::size_t nl = input.find('\n', utf8::byte_offset(input, cursor));
  cursor = nl == std::string::npos ? input_len_chars() : utf8::char_index(input, nl);
}

void AppModel::cursor_buffer_end() {
  prompt_selection = {};
  cursor = input_len_chars();
}

// Only the sign of `direction` counts, and a `count` that is too large stops at the first or last
// row. False means the cursor has not moved: nothing was asked for, there is a single row, or it
// already stands on the outermost one.
bool AppModel::cursor_move_display_rows(std::int32_t direction, std::size_t count, std::size_t width) {
  if (direction == 0 || count == 0) return false;
  const auto& rows = draft_display_rows(width);
  const std::size_t n = rows.size();
  if (n <= 1) return false;
  const std::size_t total = input_len_chars();
  // The column is taken afresh from the cursor on each call, so passing through a short row does
  // not keep the former column.
  const auto [k, x] = model_prompt::locate_cursor(rows, std::min(cursor, total));
  std::size_t target = 0;
  if (direction > 0) {
    if (k + 1 >= n) return false;
    target = std::min(k + count, n - 1);
  } else {
    if (k == 0) return false;
    target = k - std::min(count, k);
  }
  const auto& row = rows[target];
  // Maps the display column to a character of the target row, held to the row's length. From
  // column 4 of "hello" [0,5) down to "hi" [6,8), the index is at most 2 and the cursor at most 8.
  const std::size_t i = std::min(selection::display_col_to_char_index(row.text, x), utf8::char_count(row.text));
  cursor = std::min({row.end, row.start + i, total});
  return true;
}

bool AppModel::cursor_move_display_row(std::int32_t direction, std::size_t width) {
  return cursor_move_display_rows(direction, 1, width);
}

// Puts the cursor at the end and stops history browsing, but keeps history_live_draft and the
// pending images.
void AppModel::set_input_full(std::string text) {
  input = std::move(text);
  cursor = utf8::char_count(input);
  history_index.reset();
}

// image_seq and recent_image_names survive, so later chips get new numbers and earlier images can
// still be found by name.
void AppModel::clear_input_draft() {
  input.clear();
  cursor = 0;
  history_index.reset();
  history_live_draft.clear();
  history_search_query.reset();
  prompt_selection = {};
  clear_completions();
  pending_images.clear();
}

// The token in the text is what keeps an image attached; the images that remain keep their order
// and numbers.
void AppModel::sync_pending_images_with_draft() {
  std::erase_if(pending_images, [&](const PendingImage& p) { return input.find(p.token()) == std::string::npos; });
}

// Follows the order of attachment, not the order of the tokens in `text`.
std::vector<std::pair<std::uint32_t, std::string>> AppModel::referenced_images_payload(std::string_view text) const {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (const auto& p : pending_images)
    if (text.find(p.token()) != std::string_view::npos) out.emplace_back(p.n, p.path);
  return out;
}

// A path already pending is answered before the limit is checked, so it gets its old number back
// even with 20 images attached. Nothing is returned for an empty path or a new image over the
// limit.
std::optional<std::uint32_t> AppModel::note_pending_image(std::string_view path) {
  if (path.empty()) return std::nullopt;
  for (const auto& p : pending_images) {
    if (p.path == path) {
      last_image_noted_at = clock.now();
      return p.n;
    }
  }
  if (pending_images.size() >= 20) return std::nullopt;
  if (image_seq < UINT32_MAX) ++image_seq;
  const std::string file_name = std::filesystem::path(std::string(path)).filename().string();
  // A path that ends in a separator has no file name and is listed under its full text.
  const std::string name = file_name.empty() ? std::string(path) : file_name;
  // Drops entries with the same name or the same path, so a name leads to the latest file: after
  // "a/x.png" and "b/x.png" only the second is listed.
  std::erase_if(recent_image_names, [&](const auto& e) { return e.first == name || e.second == path; });
  recent_image_names.emplace_back(name, std::string(path));
  if (recent_image_names.size() > 64) recent_image_names.erase(recent_image_names.begin());
  pending_images.push_back(PendingImage{std::string(path), image_seq});
  // try_attach_os_clipboard_image reads this time to ignore a clipboard paste that follows within
  // 700 ms.
  last_image_noted_at = clock.now();
  return image_seq;
}

namespace {

// The number of "[Image #N]" or "Image #N" (N an unsigned 32-bit number, a
// leading "+" allowed).
std::optional<std::uint32_t> image_chip_number(std::string_view label, bool brackets) {
  if (brackets) {
    if (!label.starts_with('[') || !label.ends_with(']')) return std::nullopt;
    label = label.substr(1, label.size() - 2);
  }
  if (!label.starts_with("Image #")) return std::nullopt;
  return strings::parse_unsigned<std::uint32_t>(label.substr(7));
}

}  // namespace

// A chip that holds the cursor wins over one that ends there, so between two adjoining chips the
// second is chosen. The pointer refers into pending_images and is good only until that list
// changes.
const PendingImage* AppModel::pending_image_at_cursor() const {
  const Ranges tokens = image_token_char_ranges(input);
  const std::pair<std::size_t, std::size_t>* hit = nullptr;
  for (const auto& r : tokens) {
    if (r.first <= cursor && cursor < r.second) {
      hit = &r;
      break;
    }
  }
  for (const auto& r : tokens) {
    if (!hit && r.second == cursor) hit = &r;
  }
  if (!hit) return nullptr;
  const std::size_t b0 = utf8::byte_offset(input, hit->first);
  const auto n =
      image_chip_number(std::string_view(input).substr(b0, utf8::byte_offset(input, hit->second) - b0), true);
  for (const auto& p : pending_images)
    if (n && p.n == *n) return &p;
  return nullptr;
}

// A number is looked up among the pending images, whose path is returned without a look at the
// disk. Otherwise recent images are searched, newest first, by name or by the tail of the path, so
// "shots/a.png" finds "/tmp/shots/a.png"; entries that are no longer regular files are passed
// over.
std::optional<std::string> AppModel::resolve_indexed_image_path(std::string_view label) const {
  label = utf8::trim(label);
  const auto n = image_chip_number(label, true) ? image_chip_number(label, true) : image_chip_number(label, false);
  for (const auto& p : pending_images)
    if (n && p.n == *n) return p.path;
  for (auto it = recent_image_names.rbegin(); it != recent_image_names.rend(); ++it) {
    if (it->first != label && !std::string_view(it->second).ends_with(label)) continue;
    std::error_code ec;
    if (std::filesystem::is_regular_file(it->second, ec)) return it->second;
  }
  return std::nullopt;
}

// Must run while `input` still holds the chips, because the sync drops images whose token is gone
// from there before `body` is examined. Images named in `body` are used up, and the others go back
// to pending for a later send.
std::string AppModel::fold_pending_images_into_user_body(std::string_view body) {
  const bool zh = locale_is_zh(locale);
  sync_pending_images_with_draft();
  std::vector<PendingImage> taken = std::move(pending_images);
  pending_images.clear();
  std::string text(body);
  for (auto& image : taken) {
    if (body.find(image.token()) == std::string_view::npos) {
      pending_images.push_back(std::move(image));
      continue;
    }
    const image_chip::ImageChip chip = image_chip::ImageChip::from_path(image.path);
    bool shown = false;
    // Looks for a line that already shows this image, so a body that carries its journal line does
    // not get another.
    for (std::string_view line : strings::split_lines(text)) {
      line = utf8::trim_start(line);
      shown = shown || (strings::contains(line, "◇ Image") && strings::contains(line, chip.name));
    }
    if (shown) continue;
    // The journal line needs a line of its own, so a missing line break is added first.
    if (!text.empty() && !text.ends_with('\n')) text += '\n';
    text += chip.journal_line(zh);
  }
  while (!blocks.empty() && block_is_image_chip(blocks.back())) blocks.pop_back();
  return text;
}

// Only system blocks qualify, so a user's message that begins with the same mark is not taken for
// a chip.
bool AppModel::block_is_image_chip(const Block& block) {
  if (block.kind != BlockKind::System) return false;
  return strings::starts_with_any(utf8::trim_start(block.title), {"◇ Image", "◇ image"}) ||
         strings::starts_with_any(utf8::trim_start(block.body), {"◇ Image", "◇ image"});
}

}  // namespace model
