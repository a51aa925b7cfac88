#pragma once
// Masking the account in addresses before they reach a text the user sees or a file keeps:
// stream addresses carry the user name and password.
#include <string>
#include <string_view>

namespace morvane {

// The address with its user name and password (user info, credential query values, the
// account segments of an Xtream stream path) replaced by "***".
std::string mask_stream_address(std::string_view address);
// `text` with every occurrence of `address` (and of its trimmed form) replaced by the masked one,
// and every other address in it masked the same way.
std::string mask_address_in(std::string_view text, std::string_view address);

}  // namespace morvane
