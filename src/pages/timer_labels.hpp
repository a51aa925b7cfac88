#pragma once
// The labels both columns of the Timers page draw: coloured, sized, strong. UI thread, in a frame.
#include <string>
#include <string_view>

#include "pages/settings.hpp"
#include "toolkit/controls.hpp"

namespace morvane::timer_labels {

inline constexpr toolkit::Rgb kGreen{124, 211, 124};
inline constexpr toolkit::Rgb kRed{229, 72, 72};

inline void label(std::string_view text, toolkit::Rgb colour, float size = 13.0f) {
    styled_label({std::string(text), toolkit::to_imgui(colour), size});
}
inline void grey_label(std::string_view text, float size = 13.0f) { label(text, toolkit::kGreyText, size); }
inline void strong_label(std::string_view text) { label(text, toolkit::kStrongText); }

}  // namespace morvane::timer_labels
