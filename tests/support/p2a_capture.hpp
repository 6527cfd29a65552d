#pragma once
// Collects the p2a lines the code under test sends while the capture is in
// scope: standard output (the p2a channel when no pipe is set up) goes to a
// temporary file meanwhile. Check the lines after the scope ends, so test
// failures print to the real output.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

namespace test_support {

class P2aCapture {
 public:
  explicit P2aCapture(std::vector<nlohmann::json>& out) : out_(out) {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = ::dup(STDOUT_FILENO);
    if (!file_ || saved_ < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) ADD_FAILURE() << "cannot redirect stdout";
  }
  ~P2aCapture() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    std::rewind(file_);
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text.append(buf, n);
    std::fclose(file_);
    std::size_t at = 0;
    while (at < text.size()) {
      const auto nl = text.find('\n', at);
      const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      if (line.starts_with("{")) out_.push_back(nlohmann::json::parse(line));
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
  }
  P2aCapture(const P2aCapture&) = delete;
  P2aCapture& operator=(const P2aCapture&) = delete;

 private:
  std::vector<nlohmann::json>& out_;
  FILE* file_ = nullptr;
  int saved_ = -1;
};

// The types of captured lines, in order.
inline std::vector<std::string> types_of(const std::vector<nlohmann::json>& lines) {
  std::vector<std::string> out;
  for (const auto& j : lines) out.push_back(j.value("type", ""));
  return out;
}

// An encoded line without its time stamp, to compare the rest byte for byte.
inline std::string without_time_stamp(const std::string& line) {
  return std::regex_replace(line, std::regex(R"("ts":"[^"]*",)"), "");
}

}  // namespace test_support
