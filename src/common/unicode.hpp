#pragma once
// The one Unicode helper: lower-casing, trimming and blank tests on UTF-8 text.
#include <string>
#include <string_view>

namespace morvane {

// Full Unicode lower-case mapping (SpecialCasing included, final sigma by context), the same for
// every locale. Pure ASCII text takes a fast path.
std::string to_lower(std::string_view utf8);

// The order of to_lower(a) and to_lower(b) by their UTF-8 bytes (negative, zero or positive),
// found without making either as long as both hold only characters whose lower case stands alone.
int compare_lowered(std::string_view a, std::string_view b);

// Drops leading and trailing Unicode White_Space characters.
std::string_view trim(std::string_view utf8);
std::string trim_copy(std::string_view utf8);

// True when the text is empty or only Unicode white space.
bool is_blank(std::string_view utf8);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// Reads the sequence at s[i] (i < s.size()) by its lead byte and continuation bytes alone, and
// returns its length. A stray or cut-off byte reads as U+FFFD of length 1, so a caller can keep
// or replace that one byte.
std::size_t next_code_point(std::string_view s, std::size_t i, char32_t& cp);

}  // namespace morvane
