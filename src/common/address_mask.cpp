#include "common/address_mask.hpp"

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

// Every address in the text masked: FFmpeg also names segment and redirect addresses, which
// carry the same account.
std::string mask_every_address(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    for (auto sep = text.find("://"); sep != std::string_view::npos; sep = text.find("://", sep + 3)) {
        if (sep < pos) continue;
        std::size_t begin = sep;
        while (begin > pos && is_scheme_char(text[begin - 1])) --begin;
        if (begin == sep) continue;
        std::size_t end = sep + 3;
        while (end < text.size() && !ends_address(text[end])) ++end;
        out.append(text.substr(pos, begin - pos)).append(mask_stream_address(text.substr(begin, end - begin)));
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

std::string mask_address_in(std::string_view text, std::string_view address) {
    std::string result(text);
    for (std::string_view needle : {address, trim(address)}) {
        if (needle.empty()) continue;
        const std::string masked = mask_stream_address(needle);
        if (masked == needle) continue;
        std::string next;
        std::size_t pos = 0;
        for (auto hit = result.find(needle); hit != std::string::npos; hit = result.find(needle, pos)) {
            next.append(result, pos, hit - pos).append(masked);
            pos = hit + needle.size();
        }
        next.append(result, pos);
        result = std::move(next);
    }
    return mask_every_address(result);
}

}  // namespace morvane
