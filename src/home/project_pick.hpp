#pragma once
// The project picker shown before a new session.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace project_pick {

struct ProjectPickItem {
  std::string label;
  std::string path;  // empty on the two action rows
  std::string hint;
  std::uint8_t kind = 0;  // 0 current directory, 1 other directory, 2 "don't ask again", 3 "type a path"

  friend bool operator==(const ProjectPickItem&, const ProjectPickItem&) = default;
};

struct ProjectPickState {
  std::vector<ProjectPickItem> rows;
  std::string typed_path;  // at most 512 characters
  std::size_t selected = 0;
  bool typing = false;  // path-typing mode

  friend bool operator==(const ProjectPickState&, const ProjectPickState&) = default;
};

}  // namespace project_pick
