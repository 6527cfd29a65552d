#include "version.hpp"

namespace build_info {
extern const char SOURCE_DIGEST[];  // generated at build time
}

namespace version {

std::string_view source_digest() { return build_info::SOURCE_DIGEST; }

}  // namespace version
