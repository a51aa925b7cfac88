#pragma once
// The text of an operating-system error, as the data-file save rule shows it.
#include <string>
#include <system_error>

namespace morvane {

// The system's message for errno_value followed by the code: "{} (os error {})".
std::string os_error_text(int errno_value);

// The same for a std::error_code: system-category codes go through os_error_text, any other
// category gives its plain message.
std::string error_code_text(const std::error_code& ec);

}  // namespace morvane
