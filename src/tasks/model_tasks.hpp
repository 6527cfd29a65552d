#pragma once
// Rows of background tasks and parallel workers that the model holds.

#include <cstdint>
#include <optional>
#include <string>

#include "base/time_source.hpp"

namespace model_tasks {

// One background task, monitor or sub-agent run.
struct BgTaskChrome {
  std::string task_id;
  std::string kind;  // "background", "monitor", "worker" or the engine's word
  std::string title;
  std::string detail;
  std::string state;  // "running", "permission", "completed", "failed", ...
  std::string session_id;
  std::optional<std::uint32_t> progress_done;
  std::optional<std::uint32_t> progress_total;
  std::optional<std::uint64_t> tokens;  // largest count reported so far
  time_source::Instant started_at{};
  std::optional<time_source::Instant> ended_at;  // none while it runs
  bool dismissed = false;
  std::optional<bool> outcome;  // none while running; true when it ended well

  friend bool operator==(const BgTaskChrome&, const BgTaskChrome&) = default;
};

// One parallel worker of "parallel.roster".
struct WorkerPaneRow {
  std::string name;
  std::string phase;
  std::string status;
  std::string headline;
  std::string model;
  std::string isolation;
  std::string failure_reason;
  std::string updated_at;
  std::uint64_t output_bytes = 0;
  std::string worktree_path;
  bool stalled = false;
  std::string agent_id;
  std::uint32_t output_lines = 0;
  std::uint32_t tests_passed = 0;
  std::uint32_t tests_failed = 0;
  std::string verify_summary;
  std::string last_activity;
  std::uint32_t lines_added = 0;
  std::uint32_t lines_removed = 0;
  std::optional<std::uint64_t> tokens;  // output tokens

  friend bool operator==(const WorkerPaneRow&, const WorkerPaneRow&) = default;
};

// "999", "12k", "12.5k", "3M", "1.2M": a short token count for cards and chips.
std::string compact_tokens_u64(std::uint64_t n);

}  // namespace model_tasks
