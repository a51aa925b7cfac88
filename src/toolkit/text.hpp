#pragma once
// Texts from outside (provider names, titles, descriptions) drawn in the form ImGui can draw:
// characters above U+FFFF go through drawable_text (toolkit/fonts.hpp), so a baked stand-in
// (📺, 🔴 …) shows instead of U+FFFD. The usual text, with no such character, is drawn as it is,
// without a copy. UI thread, inside a frame.
#include <string>
#include <string_view>

#include <imgui.h>

namespace morvane::toolkit {

// `utf8` itself when it holds no character above U+FFFF, else its drawable form, kept in `buffer`.
std::string_view drawable_view(std::string_view utf8, std::string& buffer);

// ImGui::TextUnformatted of the drawable form.
void text(std::string_view utf8);
// ImGui::CalcTextSize of the drawable form (no wrapping).
ImVec2 text_size(std::string_view utf8);
// ImDrawList::AddText of the drawable form, in the current font or the given one at its size.
void add_text(ImDrawList* draw, ImVec2 at, ImU32 colour, std::string_view utf8);
void add_text(ImDrawList* draw, ImFont* font, ImVec2 at, ImU32 colour, std::string_view utf8);

}  // namespace morvane::toolkit
