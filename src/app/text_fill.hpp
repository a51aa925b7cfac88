#pragma once
// "{}" placeholders filled in order with texts and whole numbers, for the user texts of the shell.
#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace morvane {

namespace detail {
inline std::string fill_piece(std::string_view text) { return std::string(text); }
inline std::string fill_piece(const std::string& text) { return text; }
inline std::string fill_piece(const char* text) { return text; }
template <std::integral T>
std::string fill_piece(T number) {
    return std::to_string(number);
}
std::string fill_pieces(std::string_view pattern, std::initializer_list<std::string> pieces);
}  // namespace detail

// Each "{}" of the pattern takes the next argument; surplus placeholders stay as they are.
template <typename... Args>
std::string fill(std::string_view pattern, const Args&... args) {
    return detail::fill_pieces(pattern, {detail::fill_piece(args)...});
}

}  // namespace morvane
