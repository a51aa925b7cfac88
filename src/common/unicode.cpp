#include "common/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

#include "common/ascii_text.hpp"

namespace morvane {

std::string to_lower(std::string_view utf8) {
    bool ascii = true;
    for (unsigned char c : utf8) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return ascii_lowered(utf8);
    std::string out;
    out.reserve(utf8.size());
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode err = U_ZERO_ERROR;
    // "" is the root locale: no Turkish or Lithuanian special rules.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())), sink,
                              nullptr, err);
    // When ICU reports an error the text comes back with its case unchanged, so callers get usable
    // text and no error to handle.
    if (U_FAILURE(err)) return std::string(utf8);
    return out;
}

namespace {

// The lower case of the well-formed character at s[i], when it is one code point that does not
// depend on the characters around it (all but U+0130 and the final-sigma rule of U+03A3); its
// length goes to `length`.
bool simple_lower_at(std::string_view s, std::size_t i, char32_t& lowered, std::size_t& length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto end = static_cast<int32_t>(s.size());
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    U8_NEXT(bytes, at, end, c);
    if (c < 0 || c == 0x0130 || c == 0x03A3) return false;
    lowered = static_cast<char32_t>(u_tolower(c));
    length = static_cast<std::size_t>(at) - i;
    return true;
}

int sign_of_order(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

}  // namespace

int compare_lowered(std::string_view a, std::string_view b) {
    // UTF-8 keeps the order of code points, so the lowered texts compare as the sequences of
    // their characters' lower cases, one character at a time.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if ((x | y) < 0x80) {
            const auto lx = static_cast<unsigned char>(ascii_lower(static_cast<char>(x)));
            const auto ly = static_cast<unsigned char>(ascii_lower(static_cast<char>(y)));
            if (lx != ly) return lx < ly ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        char32_t lx = 0, ly = 0;
        std::size_t nx = 0, ny = 0;
        if (!simple_lower_at(a, i, lx, nx) || !simple_lower_at(b, j, ly, ny)) {
            return sign_of_order(to_lower(a), to_lower(b));
        }
        if (lx != ly) return lx < ly ? -1 : 1;
        i += nx;
        j += ny;
    }
    // Lower-casing never empties a character: what is left makes its text the later one.
    return (i < a.size()) - (j < b.size());
}

std::string_view trim(std::string_view utf8) {
    // The ASCII members of White_Space are exactly tab to carriage return and space: text with
    // ASCII ends, the usual case, needs no look-up.
    auto ascii_white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!utf8.empty() && ascii_white(utf8.front())) utf8.remove_prefix(1);
    while (!utf8.empty() && ascii_white(utf8.back())) utf8.remove_suffix(1);
    // White space outside ASCII, such as U+00A0, is encoded with bytes of 0x80 and above only. An
    // ASCII byte at both ends therefore proves that nothing more can be cut.
    if (utf8.empty() ||
        (static_cast<unsigned char>(utf8.front()) < 0x80 && static_cast<unsigned char>(utf8.back()) < 0x80))
        return utf8;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    auto len = static_cast<int32_t>(utf8.size());
    int32_t begin = 0;
    while (begin < len) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(s, i, len, c);
        // U8_NEXT gives a negative c for an ill-formed sequence. Trimming stops there, so broken
        // bytes are kept as text.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    int32_t end = len;
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
        // Steps back from end but not below begin, so the two scans cannot cross.
        U8_PREV(s, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string trim_copy(std::string_view utf8) { return std::string(trim(utf8)); }

bool is_blank(std::string_view utf8) { return trim(utf8).empty(); }

std::string to_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    auto len = static_cast<int32_t>(bytes.size());
    std::string out;
    out.reserve(bytes.size());
    int32_t i = 0;
    while (i < len) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, len, c);
        // U8_NEXT has already moved i past the bad sequence, so the loop advances and the sequence
        // yields one U+FFFD.
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {  // ASCII runs eight bytes at a time
            std::uint64_t w;
            std::memcpy(&w, s + i, 8);
            // The mask picks the top bit of each of the eight bytes, so zero means all are ASCII.
            // The byte order of the machine does not matter.
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // The second byte's range rules out what the lead byte alone cannot: E0 and F0 raise the
        // lower bound against overlong forms, ED stops at 9F before the surrogates, F4 stops at 8F
        // to end at U+10FFFF. C0, C1 and F5 to FF match no case and fail.
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) len = 3, lo = 0xA0;
        else if (c == 0xED) len = 3, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) len = 3;
        else if (c == 0xF0) len = 4, lo = 0x90;
        else if (c == 0xF4) len = 4, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else return false;
        if (n - i < len) return false;
        if (s[i + 1] < lo || s[i + 1] > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    char buf[4];
    std::int32_t len = 0;
    // The macro checks neither capacity nor range; four bytes suffice because cp is at most
    // U+10FFFF.
    U8_APPEND_UNSAFE(buf, len, static_cast<UChar32>(cp));
    out.append(buf, static_cast<std::size_t>(len));
}

std::size_t next_code_point(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length, 0 for a stray continuation byte. For C3 A9, C3 >>
    // 5 is 6, so the length is 2; C3 & 1F leaves 3, and (3 << 6) | 29 gives E9.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        cp = 0xFFFD;
        return 1;
    }
    cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

}  // namespace morvane
