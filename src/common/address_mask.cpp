#include "common/address_mask.hpp"

#include <algorithm>
#include <optional>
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

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_label_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

// A host as addresses write it, with an optional port: a dotted IPv4 address, a bracketed IPv6
// one, "localhost", or dot-separated labels whose last one starts with a letter ("example.tv").
// A bare word ("films", "C:") is no host: it is a folder far more often than a server.
bool is_host_with_port(std::string_view s) {
    std::string_view host = s, port;
    if (s.starts_with('[')) {
        const auto close = s.find(']');
        if (close == std::string_view::npos || close < 3) return false;
        host = s.substr(1, close - 1);
        if (host.find(':') == std::string_view::npos ||
            !std::all_of(host.begin(), host.end(), [](char c) {
                return is_ascii_digit(c) || (ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f') || c == ':' || c == '.';
            }))
            return false;
        port = s.substr(close + 1);
    } else {
        if (const auto colon = s.find(':'); colon != std::string_view::npos) {
            host = s.substr(0, colon);
            port = s.substr(colon);
        }
        std::vector<std::string_view> labels;
        for (std::size_t pos = 0;;) {
            const auto dot = host.find('.', pos);
            labels.push_back(host.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos));
            if (dot == std::string_view::npos) break;
            pos = dot + 1;
        }
        for (std::string_view label : labels)
            if (label.empty() || !std::all_of(label.begin(), label.end(), is_label_char)) return false;
        const bool numeric = std::all_of(host.begin(), host.end(), [](char c) { return is_ascii_digit(c) || c == '.'; });
        const bool ipv4 = numeric && labels.size() == 4 &&
                          std::all_of(labels.begin(), labels.end(), [](std::string_view l) { return l.size() <= 3; });
        const bool named = labels.size() >= 2 && is_ascii_letter(labels.back()[0]);
        if (!ipv4 && !named && !equals_ascii_ci(host, "localhost")) return false;
    }
    if (port.empty()) return true;
    port.remove_prefix(1);
    return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), is_ascii_digit);
}

// Where the host part of an address written without a scheme ends ("127.0.0.1:1/live/…",
// "user:pw@host.example/x"): at the first "/" or "?", when what stands before is a host.
std::optional<std::size_t> schemeless_host_end(std::string_view a) {
    const auto end = a.find_first_of("/?#");
    if (end == std::string_view::npos || a[end] == '#') return std::nullopt;
    std::string_view authority = a.substr(0, end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!is_host_with_port(authority)) return std::nullopt;
    return end;
}

// Text with no host: only the values of a query's credential fields are masked.
std::string mask_query_only(std::string_view a) {
    const auto hash = a.find('#');
    const auto q = a.substr(0, hash).find('?');
    if (q == std::string_view::npos) return std::string(a);
    std::string out(a.substr(0, q + 1));
    out += mask_query(a.substr(q + 1, hash == std::string_view::npos ? std::string_view::npos : hash - q - 1));
    if (hash != std::string_view::npos) out.append(a.substr(hash));
    return out;
}

}  // namespace

std::string mask_stream_address(std::string_view address) {
    std::string_view a = address;
    std::string out;
    if (auto scheme_end = a.find("://"); scheme_end != std::string_view::npos) {
        out.append(a.substr(0, scheme_end + 3));
        a.remove_prefix(scheme_end + 3);
    } else if (!schemeless_host_end(a)) {
        return mask_query_only(a);
    }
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
    if (sep == std::string_view::npos) {
        // Written without a scheme, the host is still all that is kept.
        if (const auto end = schemeless_host_end(address)) {
            std::string_view authority = address.substr(0, *end);
            if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
            return std::string(authority);
        }
        return mask_stream_address(address);
    }
    if (sep == 0 ||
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
