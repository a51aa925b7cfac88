#pragma once
// Base64 with the standard alphabet (RFC 4648, section 4): padded on one line when encoding,
// strict when decoding.
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

std::string base64_encode(std::string_view bytes);

// Nothing unless the text is whole four-character groups of the alphabet, with "=" padding only
// at the very end and zero spare bits in the last character before it.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace morvane
