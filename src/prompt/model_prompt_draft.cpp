// Replacing the whole prompt draft.

#include "base/utf8.hpp"
#include "model/model.hpp"

namespace model {

void AppModel::set_input_full(std::string text) {
  input = std::move(text);
  cursor = utf8::char_count(input);
  history_index.reset();
}

}  // namespace model
