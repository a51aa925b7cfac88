#include "common/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
    if (U_FAILURE(err)) return std::string(utf8);
    return out;
}

std::string_view trim(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    auto len = static_cast<int32_t>(utf8.size());
    int32_t begin = 0;
    while (begin < len) {
        int32_t i = begin;
        UChar32 c;
        U8_NEXT(s, i, len, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    int32_t end = len;
    while (end > begin) {
        int32_t i = end;
        UChar32 c;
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
        if (c < 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
        }
    }
    return out;
}

}  // namespace morvane
