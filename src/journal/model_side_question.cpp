// Side questions asked with /btw while a turn runs: the overlay's state,
// the engine's answer, and the question and answer written into the journal.

#include <chrono>

#include "base/utf8.hpp"
#include "journal/journal_format.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// A clock set before the epoch gives 0, so a negative count is not converted to a huge unsigned
// number.
std::uint64_t wall_millis(const time_source::Clock& clock) {
  const auto since = clock.wall_now().time_since_epoch();
  return since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

}  // namespace

// Replaces whatever the overlay held. A blank question still opens it, but nothing is pending and
// the status explains the usage.
void AppModel::open_btw(std::string_view question) {
  const std::string_view q = utf8::trim(question);
  btw_open = true;
  btw_question = std::string(q);
  btw_answer.clear();
  btw_error.clear();
  btw_pending = !q.empty();
  // apply_btw_result compares this id, so a late answer to an earlier question can be told apart.
  btw_request_id = "btw-" + std::to_string(wall_millis(clock));
  status = q.empty() ? std::string("/btw · type question in prompt then /btw <q> · Esc close")
                     : "/btw · asking… · " + std::string(utf8::first_chars(q, 40));
}

void AppModel::close_btw() {
  btw_open = false;
  btw_pending = false;
  btw_question.clear();
  btw_answer.clear();
  btw_error.clear();
  btw_request_id.clear();
  status = "btw closed";
}

// Returns false only for a mismatched id; when either id is empty, the result is accepted. An
// error takes precedence over a response, and with neither only the pending flag is cleared.
bool AppModel::apply_btw_result(std::string_view id, std::optional<std::string> response,
                                std::optional<std::string> error) {
  // An answer meant for another question never replaces this one.
  if (!id.empty() && !btw_request_id.empty() && id != btw_request_id) return false;
  btw_pending = false;
  if (error) {
    // The status is built first, because the next line moves the error text away.
    status = "/btw failed · " + *error;
    btw_error = std::move(*error);
  } else if (response) {
    btw_answer = std::move(*response);
    btw_error.clear();
    status = "/btw · answer ready · Esc dismiss · commits to journal";
  }
  return true;
}

// Writes the question, then the answer, or the error when there is no answer. Does nothing while
// the overlay is closed.
void AppModel::commit_btw_to_journal() {
  if (!btw_open) return;
  // The id ends in the current block count, which grows with each append: with 7 blocks the
  // question becomes btw-q-7 and the answer btw-a-8.
  const auto append = [this](std::string id, std::string title, std::string body, bool collapsed, std::uint8_t state,
                             BlockKind kind, std::uint8_t tier) {
    blocks.push_back(
        Block{id + std::to_string(blocks.size()), std::move(title), std::move(body), collapsed, state, kind, tier});
  };
  if (!btw_question.empty()) append("btw-q-", "◇ btw · " + btw_question, btw_question, true, 2, BlockKind::System, 1);
  if (!btw_answer.empty())
    append("btw-a-", std::string(utf8::first_chars(journal_format::first_line(btw_answer), 80)), btw_answer, false, 1,
           BlockKind::Assistant, 0);
  else if (!btw_error.empty())
    append("btw-e-", "⚠ btw · " + btw_error, btw_error, true, 0, BlockKind::System, 0);
  // Closing clears the question and answer, so it has to follow the appends. Its status is the one
  // that remains.
  close_btw();
  selected = blocks.empty() ? 0 : blocks.size() - 1;
  follow_tail = true;
  journal_scroll = 0;
}

}  // namespace model
