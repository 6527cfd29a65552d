#pragma once
// Worker labels and compact figures shared by the task strip, the dashboard
// and the outcome card.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tasks/model_tasks.hpp"

namespace model_tasks {

// A short readable label for a worker's phase ("Done", "Thinking", ...).
std::string_view worker_phase_label(const WorkerPaneRow& row);
// The first worker named by a numbered "N. name: question" line.
std::optional<std::string> first_worker_from_needs_body(std::string_view body);
// "999", "12k", "12.3k", "2M", "2.5M".
std::string compact_tokens_u64(std::uint64_t n);
// "999B", "1.5kB", "1.0MB".
std::string format_bytes_short(std::uint64_t n);

}  // namespace model_tasks
