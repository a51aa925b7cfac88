#pragma once
// The shared widgets: one look for the frame, the dialogs and the pages. UI thread, inside a frame.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morvane {

// A length in minutes: "59 minutes", "1 hour", "2 hours", "1½ hours", "1 h 15 min".
std::string duration_text(std::uint32_t minutes);

// The standard button: 13-point black text on #DDDDDD, a 1-point #969696 border, square corners,
// at least 34 high. The text may carry an ImGui "##id" suffix. The headless driver finds the
// whole button (not only its text) as "button {text}".
bool styled_button(std::string_view text);
// The same look filling a cell of exactly width x height, its text centred.
bool action_button(std::string_view text, float width, float height);

// A white label in the "bold" font family at the given size.
void bold_text(std::string_view text, float size);
void section_heading(std::string_view text);  // 21 points
void page_title(std::string_view text);       // 30 points

// The format of a minutes number field (ImGui's printf-style format): the number, then " min".
inline constexpr const char* minutes_suffix = "%u min";

// A label centred in a 70 x 24 cell; true when clicked.
bool compact_cell(std::string_view label);

// A frame around page bodies: fill (31,31,31), 1-point border (180,180,180), margin 8, square
// corners; it fills the remaining area (or the given height and width when above 0).
void framed_panel(const char* id, const std::function<void()>& body, float height = 0.0f, float width = 0.0f);

// A grey (170,170,170) label at the default size.
void grey_text(std::string_view text);

// A 1-point line across an area `width` wide and 1 high at the cursor, on whole pixels so it
// shows in its own colour rather than smeared over two rows.
void horizontal_rule(float width, unsigned int colour);

// Empty vertical space.
void vertical_space(float points);

}  // namespace morvane
