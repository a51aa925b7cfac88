#pragma once
// The one Unicode helper: lower-casing, trimming and blank tests on UTF-8 text.
#include <string>
#include <string_view>

namespace morvane {

// Full Unicode lower-case mapping (SpecialCasing included, final sigma by context), the same for
// every locale. Pure ASCII text takes a fast path.
std::string to_lower(std::string_view utf8);

// Drops leading and trailing Unicode White_Space characters.
std::string_view trim(std::string_view utf8);
std::string trim_copy(std::string_view utf8);

// True when the text is empty or only Unicode white space.
bool is_blank(std::string_view utf8);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace morvane
