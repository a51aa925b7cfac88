#include "toolkit/text.hpp"

#include <algorithm>

#include "toolkit/fonts.hpp"

namespace morvane::toolkit {

namespace {

// ImGui reads a text without an end up to its NUL: never hand it a null start.
const char* begin_of(std::string_view s) { return s.empty() ? "" : s.data(); }
const char* end_of(std::string_view s) { return begin_of(s) + s.size(); }

}  // namespace

std::string_view drawable_view(std::string_view utf8, std::string& buffer) {
    // Only a lead byte of four (or an invalid byte of F5..FF) can start what ImGui cannot draw.
    const bool wide = std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; });
    if (!wide) return utf8;
    buffer = drawable_text(utf8);
    return buffer;
}

void text(std::string_view utf8) {
    std::string buffer;
    const std::string_view shown = drawable_view(utf8, buffer);
    ImGui::TextUnformatted(begin_of(shown), end_of(shown));
}

ImVec2 text_size(std::string_view utf8) {
    std::string buffer;
    const std::string_view shown = drawable_view(utf8, buffer);
    return ImGui::CalcTextSize(begin_of(shown), end_of(shown));
}

void add_text(ImDrawList* draw, ImVec2 at, ImU32 colour, std::string_view utf8) {
    std::string buffer;
    const std::string_view shown = drawable_view(utf8, buffer);
    draw->AddText(at, colour, begin_of(shown), end_of(shown));
}

void add_text(ImDrawList* draw, ImFont* font, ImVec2 at, ImU32 colour, std::string_view utf8) {
    std::string buffer;
    const std::string_view shown = drawable_view(utf8, buffer);
    draw->AddText(font, font->FontSize, at, colour, begin_of(shown), end_of(shown));
}

}  // namespace morvane::toolkit
