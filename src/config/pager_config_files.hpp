#pragma once
// File access of the configuration module.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pager_config {

// The whole file when it can be read and is valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// Replaces `path` with `bytes` without ever leaving it half written: a
// temporary file in the same directory is written, flushed and renamed over
// it. A symbolic link is written through. Returns the error text, if any.
std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace pager_config
