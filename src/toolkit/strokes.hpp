#pragma once
// Lines on whole pixels. ImGui strokes a path through pixel centres itself (AddLine and AddRect move
// every point by half a pixel), so a caller that adds its own half pixel smears a 1-px line over
// two pixels at half strength. These take pixel edges, as the rest of the layout does. UI thread,
// inside a frame.
#include <imgui.h>

namespace morvane::toolkit {

// A stroke `thickness` whole pixels wide lying inside the rectangle [min, max) along its edge.
void stroke_inside(ImDrawList* draw, ImVec2 min, ImVec2 max, ImU32 colour, float thickness);
// A vertical line `thickness` whole pixels wide whose left edge is x, from y_top to y_bottom.
void vertical_line(ImDrawList* draw, float x, float y_top, float y_bottom, ImU32 colour, float thickness);

}  // namespace morvane::toolkit
