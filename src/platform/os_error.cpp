#include "platform/os_error.hpp"

#include <cstring>

namespace morvane {

std::string os_error_text(int errno_value) {
    char buf[256];
    // GNU strerror_r returns a pointer that may or may not be buf.
    const char* msg = ::strerror_r(errno_value, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(errno_value) + ")";
}

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message();
}

}  // namespace morvane
