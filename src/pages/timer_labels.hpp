#pragma once
// The labels both columns of the Timers page draw: coloured, sized, strong. UI thread, in a frame.
#include <string>
#include <string_view>

#include "pages/settings.hpp"
#include "toolkit/controls.hpp"

namespace morvane::timer_labels {

inline constexpr toolkit::Rgb kGreen{124, 211, 124};
inline constexpr toolkit::Rgb kRed{229, 72, 72};

inline void label(std::string_view text, toolkit::Rgb colour, float size = 13.0f,
                  int max_lines = toolkit::kDefaultTextLines) {
    styled_label({std::string(text), toolkit::to_imgui(colour), size, max_lines});
}
inline void grey_label(std::string_view text, float size = 13.0f) { label(text, toolkit::kGreyText, size); }
// Names and headings: a long name takes a few lines at most.
inline void strong_label(std::string_view text) { label(text, toolkit::kStrongText, 13.0f, toolkit::kTitleLines); }

}  // namespace morvane::timer_labels
