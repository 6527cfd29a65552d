/*
 * Keeps the row vector and its id index in step: a push adds to the index, while resizing or
 * erasing rebuilds it because positions may have changed.
 */
#include "tasks/bg_task_rows.hpp"

namespace bg_task_rows {

BgTaskRows::Row& BgTaskRows::push_back(Row row) {
  // Must come before the move below takes the id away. A duplicate id keeps pointing at its first
  // row.
  index_.try_emplace(row.task_id, rows_.size());
  return rows_.emplace_back(std::move(row));
}

void BgTaskRows::clear() {
  rows_.clear();
  index_.clear();
}

void BgTaskRows::resize(std::size_t n) {
  rows_.resize(n);
  reindex();
}

BgTaskRows::Row* BgTaskRows::find(std::string_view task_id) {
  const auto it = index_.find(task_id);
  return it == index_.end() ? nullptr : &rows_[it->second];
}

const BgTaskRows::Row* BgTaskRows::find(std::string_view task_id) const {
  const auto it = index_.find(task_id);
  return it == index_.end() ? nullptr : &rows_[it->second];
}

void BgTaskRows::reindex() {
  index_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) index_.try_emplace(rows_[i].task_id, i);
}

}  // namespace bg_task_rows
