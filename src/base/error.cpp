/*
 * Keeps messages outermost first: context inserts at the front, and format_chain prints the front
 * as the error and the rest as its causes.
 */
#include "base/error.hpp"

#include <cstring>

namespace error {

Error::Error(std::string message) { chain.push_back(std::move(message)); }

Error Error::from_errno(int err) {
  char buf[256];
  const char* text = strerror_r(err, buf, sizeof buf);  // the GNU variant: may return a static text
  return Error(std::string(text) + " (os error " + std::to_string(err) + ")");
}

Error Error::context(std::string outer) && {
  chain.insert(chain.begin(), std::move(outer));
  return std::move(*this);
}

std::string format_chain(const Error& e) {
  // Both front() here and size() - 1 below need the message the constructor pushed.
  std::string out = "Error: " + e.chain.front();
  const std::size_t causes = e.chain.size() - 1;
  if (causes > 0) {
    out += "\n\nCaused by:";
    for (std::size_t i = 1; i < e.chain.size(); ++i) {
      out += "\n    ";
      // Two causes are numbered 0 and 1; a single one gets no number.
      if (causes > 1) out += std::to_string(i - 1) + ": ";
      out += e.chain[i];
    }
  }
  out += '\n';
  return out;
}

}  // namespace error
