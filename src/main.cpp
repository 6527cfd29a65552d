#include <cstdio>

#include "version.hpp"

int main() {
  std::printf("%s %s (%s) %s\n", version::PROGRAM.data(), version::VERSION.data(), version::PROTOCOL.data(),
              version::source_digest().data());
  return 0;
}
