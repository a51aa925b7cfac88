#pragma once
// Internal to the toolkit: the texts ImGui drew in a frame, read back from its draw data by
// matching glyph quads to the font atlas, with the rectangles they cover on screen.
#include <string>
#include <vector>

#include "toolkit/headless.hpp"

struct ImDrawData;

namespace morvane::toolkit::detail {

struct DrawnText {
    std::string text;  // as drawn, blanks between words restored
    ItemRect rect;     // the line box, clipped to what is visible
    int layer = 0;     // index of the draw list: later lists lie on top
};

std::vector<DrawnText> drawn_texts(const ImDrawData& data);

}  // namespace morvane::toolkit::detail
