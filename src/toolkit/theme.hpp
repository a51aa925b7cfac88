#pragma once
// The look: a dark theme made of per-state widget visuals and window values, mapped onto
// ImGuiStyle. Values ImGui has no place for (per-state border lines, shadows, growth of hovered
// widgets, the text cursor's look) stay in the record for drawing code that wants them.
#include <cstdint>

namespace morvane::toolkit {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

struct Stroke {
    float width = 0.0f;
    Rgb color;
};

struct Shadow {
    float offset_x = 0.0f, offset_y = 0.0f, blur = 0.0f, spread = 0.0f;
    std::uint8_t alpha = 0;  // black at this alpha
};

// One widget state.
struct WidgetVisuals {
    Stroke frame;    // border line
    Stroke fg;       // text and icons
    Rgb fill;        // background of widgets that always have one (check boxes, sliders)
    Rgb light_fill;  // background of widgets whose background is optional (buttons)
    float rounding = 0.0f;
    float expansion = 0.0f;
};

struct Theme {
    float item_spacing_x = 8.0f;
    float item_spacing_y = 3.0f;
    WidgetVisuals noninteractive;  // labels, separators
    WidgetVisuals inactive;        // interactive widgets at rest
    WidgetVisuals hovered;
    WidgetVisuals active;  // pressed or dragged
    WidgetVisuals open;    // a combo box with its list shown
    Rgb selection_fill;
    Stroke selection_stroke;
    Rgb hyperlink;
    Rgb extreme_bg;  // text boxes and other inset areas
    Rgb code_bg;
    Rgb warn;
    Rgb error;
    Rgb window_fill;  // floating windows
    Stroke window_stroke;
    float window_rounding = 6.0f;
    Shadow window_shadow;
    float menu_rounding = 6.0f;
    Rgb panel_fill;
    Shadow popup_shadow;
    Stroke text_cursor;
    float cursor_blink_on = 0.5f, cursor_blink_off = 0.5f;
};

// The toolkit's stock dark theme.
Theme stock_dark_theme();

// Makes the theme the current one and writes it into ImGui's style (the current context).
void set_theme(const Theme& theme);
// The theme set last (the stock dark theme before any).
const Theme& current_theme();

// Packs an opaque colour for ImGui drawing (ImU32).
std::uint32_t to_imgui(Rgb c, std::uint8_t alpha = 255);

}  // namespace morvane::toolkit
