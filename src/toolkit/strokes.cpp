#include "toolkit/strokes.hpp"

namespace morvane::toolkit {

void stroke_inside(ImDrawList* draw, ImVec2 min, ImVec2 max, ImU32 colour, float thickness) {
    // AddRect already strokes through min + 0.5 and max - 0.5, which is right for one pixel; a
    // wider stroke moves inwards by the rest of its half width.
    const float inset = (thickness - 1.0f) * 0.5f;
    draw->AddRect(ImVec2(min.x + inset, min.y + inset), ImVec2(max.x - inset, max.y - inset), colour, 0.0f, 0,
                  thickness);
}

void vertical_line(ImDrawList* draw, float x, float y_top, float y_bottom, ImU32 colour, float thickness) {
    // AddLine adds half a pixel to both ends: the centre of a 1-px line is then x + 0.5.
    const float centre = x + (thickness - 1.0f) * 0.5f;
    draw->AddLine(ImVec2(centre, y_top - 0.5f), ImVec2(centre, y_bottom - 0.5f), colour, thickness);
}

}  // namespace morvane::toolkit
