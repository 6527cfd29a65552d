#pragma once
// The background-task rows of the tasks strip in the order they came, with
// an index by task id: an engine that runs thousands of tasks must not cost
// a scan of every row per event. A row's task id never changes once it is in.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tasks/model_tasks.hpp"

namespace bg_task_rows {

class BgTaskRows {
 public:
  using Row = model_tasks::BgTaskChrome;

  auto begin() { return rows_.begin(); }
  auto end() { return rows_.end(); }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }
  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  Row& operator[](std::size_t i) { return rows_[i]; }
  const Row& operator[](std::size_t i) const { return rows_[i]; }
  Row& front() { return rows_.front(); }
  Row& back() { return rows_.back(); }
  const Row& back() const { return rows_.back(); }

  Row& push_back(Row row);
  template <typename... Args>
  Row& emplace_back(Args&&... args) {
    return push_back(Row(std::forward<Args>(args)...));
  }
  void clear();
  void resize(std::size_t n);
  // Removes the rows `pred` holds for; returns how many went.
  template <typename Pred>
  std::size_t erase_if(Pred pred) {
    const std::size_t erased = std::erase_if(rows_, pred);
    if (erased > 0) reindex();
    return erased;
  }

  // The first row of `task_id`; null when none.
  Row* find(std::string_view task_id);
  const Row* find(std::string_view task_id) const;

  friend bool operator==(const BgTaskRows& a, const BgTaskRows& b) { return a.rows_ == b.rows_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  void reindex();

  std::vector<Row> rows_;
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;  // id -> its first row
};

}  // namespace bg_task_rows
