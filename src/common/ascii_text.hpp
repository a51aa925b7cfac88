#pragma once
// Comparisons where only the ASCII letters A-Z fold, so byte positions never move (header
// names, schemes, playlist markers, file extensions).
#include <string>
#include <string_view>

namespace morvane {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// out becomes s with A-Z lowered; out's storage is reused, for loops over many lines.
inline void ascii_lower_into(std::string_view s, std::string& out) {
    out.assign(s);
    for (char& c : out) c = ascii_lower(c);
}

inline std::string ascii_lowered(std::string_view s) {
    std::string out;
    ascii_lower_into(s, out);
    return out;
}

// Space, tab, CR and LF: the white space of XML, JSON and HTTP (no vertical tab or form feed).
constexpr bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::string_view trim_ascii_space(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// s begins with prefix, letters compared without regard to ASCII case.
constexpr bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_lower(s[i]) != ascii_lower(prefix[i])) return false;
    return true;
}

constexpr bool equals_ascii_ci(std::string_view a, std::string_view b) {
    return a.size() == b.size() && starts_with_ascii_ci(a, b);
}

}  // namespace morvane
