#pragma once
// SHA-256 of a byte string (OpenSSL), for ids derived from content.
#include <array>
#include <cstdint>
#include <string_view>

namespace morvane {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

}  // namespace morvane
