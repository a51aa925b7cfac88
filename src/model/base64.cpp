/*
 * Converts bytes to base64 text and back by way of a 24-bit group held in a 32-bit number: three
 * bytes on one side, four 6-bit values on the other. The decoding table is computed at compile
 * time from the encoding alphabet, so the two directions cannot drift apart.
 */
#include "model/base64.hpp"

#include <array>
#include <cstdint>

namespace morvane {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Slots start at -1, so a byte outside the alphabet reads as negative; the index is cast to
// unsigned because char may be signed.
constexpr std::array<std::int8_t, 256> make_values() {
    std::array<std::int8_t, 256> v{};
    for (auto& x : v) x = -1;
    for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return v;
}
constexpr auto kValues = make_values();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        std::uint32_t n = byte(i) << 16;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = byte(i) << 16 | byte(i + 1) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    // Empty text passes this test and decodes to an empty string, not to nothing.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t g = 0; g < text.size(); g += 4) {
        bool last = g + 4 == text.size();
        std::size_t pad = 0;
        if (last) {
            if (text[g + 3] == '=') pad = text[g + 2] == '=' ? 2 : 1;
        }
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // A padding place shifts in zeros, so the real bits keep their positions: "TQ==" has
            // the values 19 and 16, which end as n = 0x4D0000, and only the byte 0x4D is written.
            if (k >= 4 - pad) {
                n <<= 6;
                continue;
            }
            std::int8_t v = kValues[static_cast<unsigned char>(text[g + k])];
            if (v < 0) return std::nullopt;  // also "=" anywhere but the padding
            n = n << 6 | static_cast<std::uint32_t>(v);
        }
        // The spare bits below the last real character must be zero.
        if (pad == 1 && (n & 0xFF) != 0) return std::nullopt;
        // "TR==" ends as 0x4D1000 and is refused here; otherwise it would decode to the same byte
        // as "TQ==".
        if (pad == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        out += static_cast<char>(n >> 16 & 0xFF);
        if (pad < 2) out += static_cast<char>(n >> 8 & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace morvane
