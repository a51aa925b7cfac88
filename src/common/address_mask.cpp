#include "common/address_mask.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/ascii_text.hpp"
#include "common/unicode.hpp"

namespace morvane {

namespace {

bool is_credential_key(std::string_view key) {
    for (std::string_view k : {"username", "user", "password", "pass", "pwd", "passwd", "token", "auth"})
        if (equals_ascii_ci(key, k)) return true;
    return false;
}

std::string mask_path(std::string_view path) {
    std::vector<std::string_view> seg;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        auto slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        seg.push_back(path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    // seg[0] is the empty text before the leading '/'.
    std::vector<std::size_t> masked;
    if (seg.size() >= 5) {
        for (std::string_view kind : {"live", "movie", "series", "timeshift"})
            if (equals_ascii_ci(seg[1], kind)) masked = {2, 3};
    }
    // The short live form: /user/pass/stream-id[.ext]
    if (masked.empty() && seg.size() == 4 && !seg[3].empty() && seg[3][0] >= '0' && seg[3][0] <= '9')
        masked = {1, 2};
    std::string out;
    for (std::size_t i = 0; i < seg.size(); ++i) {
        if (i) out += '/';
        bool m = false;
        for (auto k : masked) m = m || k == i;
        out += m && !seg[i].empty() ? std::string("***") : std::string(seg[i]);
    }
    return out;
}

std::string mask_query(std::string_view query) {
    std::string out;
    std::size_t pos = 0;
    while (pos <= query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string_view::npos) amp = query.size();
        std::string_view pair = query.substr(pos, amp - pos);
        auto eq = pair.find('=');
        if (pos) out += '&';
        if (eq != std::string_view::npos && is_credential_key(pair.substr(0, eq)))
            out.append(pair.substr(0, eq + 1)).append("***");
        else
            out.append(pair);
        pos = amp + 1;
    }
    return out;
}

}  // namespace

std::string mask_stream_address(std::string_view address) {
    std::string_view a = address;
    std::string out;
    auto scheme_end = a.find("://");
    if (scheme_end == std::string_view::npos) return std::string(address);
    out.append(a.substr(0, scheme_end + 3));
    a.remove_prefix(scheme_end + 3);
    auto auth_end = a.find_first_of("/?#");
    std::string_view authority = a.substr(0, auth_end);
    a.remove_prefix(auth_end == std::string_view::npos ? a.size() : auth_end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        out += authority.substr(0, at).find(':') != std::string_view::npos ? "***:***@" : "***@";
        authority.remove_prefix(at + 1);
    }
    out.append(authority);
    std::string_view fragment;
    if (auto hash = a.find('#'); hash != std::string_view::npos) {
        fragment = a.substr(hash);
        a = a.substr(0, hash);
    }
    auto q = a.find('?');
    out += mask_path(a.substr(0, q));
    if (q != std::string_view::npos) out += "?" + mask_query(a.substr(q + 1));
    out.append(fragment);
    return out;
}

namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool ends_address(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '\x7f';
}

// Punctuation that closes a sentence or a bracket rather than the address before it
// ("http://h/x.ts: Server returned 404").
bool is_trailing_punctuation(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']' || c == '}';
}

// Whether an address that reaches up to `i` ends there: nothing after it but, at most, punctuation.
bool address_ends_at(std::string_view text, std::size_t i) {
    while (i < text.size() && is_trailing_punctuation(text[i])) ++i;
    return i == text.size() || ends_address(text[i]);
}

// Replaces every occurrence of the address `needle` in `text` by `by`, except where the text goes
// on with more of a longer address: that one is cut as a whole afterwards.
std::string replace_address(std::string text, std::string_view needle, std::string_view by) {
    if (needle.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    for (auto hit = text.find(needle); hit != std::string::npos; hit = text.find(needle, hit + 1)) {
        if (hit < pos) continue;
        const std::size_t after = hit + needle.size();
        if (!address_ends_at(text, after)) continue;
        out.append(text, pos, hit - pos).append(by);
        pos = after;
    }
    out.append(text, pos);
    return out;
}

}  // namespace

std::string address_origin(std::string_view address) {
    const auto sep = address.find("://");
    if (sep == std::string_view::npos || sep == 0 ||
        !std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(sep), is_scheme_char)) {
        return mask_stream_address(address);
    }
    std::string_view authority = address.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("?#"));
    // User information ends at its last "@", even when a "/" of an unescaped password stands before.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    authority = authority.substr(0, authority.find('/'));
    if (authority.empty()) return mask_stream_address(address);
    return std::string(address.substr(0, sep + 3)).append(authority);
}

std::string address_origins_in(std::string_view text, std::string_view address) {
    // The own address first, whole: it may hold a space or a quote that would end it early below.
    std::string result(text);
    for (std::string_view needle : {address, trim(address)}) {
        if (!needle.empty()) result = replace_address(std::move(result), needle, address_origin(needle));
    }
    // Then every address in the text: FFmpeg also names segment and redirect addresses.
    std::string out;
    std::size_t pos = 0;
    for (auto sep = result.find("://"); sep != std::string::npos; sep = result.find("://", sep + 3)) {
        if (sep < pos) continue;
        std::size_t begin = sep;
        while (begin > pos && is_scheme_char(result[begin - 1])) --begin;
        if (begin == sep) continue;
        std::size_t end = sep + 3;
        while (end < result.size() && !ends_address(result[end])) ++end;
        while (end > sep + 3 && is_trailing_punctuation(result[end - 1])) --end;
        out.append(result, pos, begin - pos).append(address_origin(std::string_view(result).substr(begin, end - begin)));
        pos = end;
    }
    out.append(result, pos);
    return out;
}

}  // namespace morvane
