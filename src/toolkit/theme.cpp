/*
 * Builds the stock dark theme and spreads a theme's values over ImGui's single style record. One
 * function-local Theme holds the current look: set_theme overwrites it and then rewrites the style
 * of the current ImGui context, while current_theme gives drawing code read access to the same
 * object. Because the style is rebuilt from ImGui's defaults each time, tweaks made directly to
 * ImGuiStyle are lost at the next set_theme. An ImGui context must exist before set_theme is
 * called; reading the current theme needs none.
 */
#include "toolkit/theme.hpp"

#include <imgui.h>

namespace morvane::toolkit {
namespace {

constexpr Rgb gray(std::uint8_t v) {
    return {v, v, v};
}

// ImGui style colours are floats from 0 to 1, so each byte is divided by 255: gray(27) becomes
// about 0.106 in the three channels. Alpha is given in that float range already, unlike the byte
// alpha of to_imgui.
ImVec4 col(Rgb c, float alpha = 1.0f) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, alpha);
}

// The static is filled from the stock theme on first use, which is why current_theme has an answer
// before set_theme has run.
Theme& current() {
    static Theme t = stock_dark_theme();
    return t;
}

}  // namespace

Theme stock_dark_theme() {
    Theme t;
    t.item_spacing_x = 8.0f;
    t.item_spacing_y = 3.0f;
    // The visuals are filled by position: frame, fg, fill, light_fill, rounding, expansion.
    // Reordering the members of WidgetVisuals would silently swap the two fills or the two
    // trailing floats here.
    t.noninteractive = {{1.0f, gray(60)}, {1.0f, gray(140)}, gray(27), gray(27), 2.0f, 0.0f};
    t.inactive = {{0.0f, gray(0)}, {1.0f, gray(180)}, gray(60), gray(60), 2.0f, 0.0f};
    t.hovered = {{1.0f, gray(150)}, {1.5f, gray(240)}, gray(70), gray(70), 3.0f, 1.0f};
    t.active = {{1.0f, gray(255)}, {2.0f, gray(255)}, gray(55), gray(55), 2.0f, 1.0f};
    t.open = {{1.0f, gray(60)}, {1.0f, gray(210)}, gray(27), gray(45), 2.0f, 0.0f};
    t.selection_fill = {0, 92, 128};
    t.selection_stroke = {1.0f, {192, 222, 255}};
    t.hyperlink = {90, 170, 255};
    t.extreme_bg = gray(10);
    t.code_bg = gray(64);
    t.warn = {255, 143, 0};
    t.error = {255, 0, 0};
    t.window_fill = gray(27);
    t.window_stroke = {1.0f, gray(60)};
    t.window_rounding = 6.0f;
    // Positional too: offset 10 across and 20 down, blur 15, spread 0, then alpha as a byte, where
    // 96 of 255 is about 38 percent black.
    t.window_shadow = {10.0f, 20.0f, 15.0f, 0.0f, 96};
    t.menu_rounding = 6.0f;
    t.panel_fill = gray(27);
    t.popup_shadow = {6.0f, 10.0f, 8.0f, 0.0f, 96};
    t.text_cursor = {2.0f, {192, 222, 255}};
    t.cursor_blink_on = 0.5f;
    t.cursor_blink_off = 0.5f;
    return t;
}

// With ImGui's default packing red sits in the lowest byte and alpha in the highest, so {90, 170,
// 255} at alpha 255 gives 0xFFFFAA5A.
std::uint32_t to_imgui(Rgb c, std::uint8_t alpha) {
    return IM_COL32(c.r, c.g, c.b, alpha);
}

// The reference stays valid for the life of the program but shows the new values after a later
// set_theme; copy the Theme to keep an old one.
const Theme& current_theme() {
    return current();
}

// ImGui has one style for all states of a kind of widget. Per-state border lines, the growth of
// hovered widgets, shadows and the cursor's colour and blink have no place in it: frames draw no
// border (the resting state has none) and the states differ by their fills.
void set_theme(const Theme& t) {
    current() = t;
    ImGuiStyle& s = ImGui::GetStyle();
    // Start from ImGui's defaults so that nothing of the previous theme survives in fields not
    // assigned below.
    s = ImGuiStyle();
    // The palette below skips a few entries, such as the hovered plot colours; those keep ImGui's
    // dark values.
    ImGui::StyleColorsDark(&s);
    s.ItemSpacing = ImVec2(t.item_spacing_x, t.item_spacing_y);
    s.WindowRounding = t.window_rounding;
    s.WindowBorderSize = t.window_stroke.width;
    s.PopupRounding = t.menu_rounding;
    s.PopupBorderSize = t.window_stroke.width;
    s.ChildRounding = 0.0f;
    s.ChildBorderSize = 0.0f;
    s.FrameRounding = t.inactive.rounding;
    s.GrabRounding = t.inactive.rounding;
    s.ScrollbarRounding = t.inactive.rounding;
    s.TabRounding = t.inactive.rounding;
    s.FrameBorderSize = t.inactive.frame.width;
    s.WindowTitleAlign = ImVec2(0.0f, 0.5f);

    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = col(t.inactive.fg.color);
    c[ImGuiCol_TextDisabled] = col(gray(140));
    c[ImGuiCol_WindowBg] = col(t.window_fill);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = col(t.window_fill);
    c[ImGuiCol_Border] = col(t.window_stroke.color);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    // Text boxes are inset and darker than the window at rest, then take the ordinary widget
    // fills: with the stock theme gray 10, 70 when hovered, 55 when active.
    c[ImGuiCol_FrameBg] = col(t.extreme_bg);
    c[ImGuiCol_FrameBgHovered] = col(t.hovered.fill);
    c[ImGuiCol_FrameBgActive] = col(t.active.fill);
    c[ImGuiCol_TitleBg] = col(t.window_fill);
    c[ImGuiCol_TitleBgActive] = col(t.window_fill);
    c[ImGuiCol_TitleBgCollapsed] = col(t.window_fill);
    c[ImGuiCol_MenuBarBg] = col(t.panel_fill);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ScrollbarGrab] = col(t.inactive.fill);
    c[ImGuiCol_ScrollbarGrabHovered] = col(t.hovered.fill);
    c[ImGuiCol_ScrollbarGrabActive] = col(t.active.fill);
    c[ImGuiCol_CheckMark] = col(t.inactive.fg.color);
    c[ImGuiCol_SliderGrab] = col(t.inactive.fg.color);
    c[ImGuiCol_SliderGrabActive] = col(t.active.fg.color);
    c[ImGuiCol_Button] = col(t.inactive.light_fill);
    c[ImGuiCol_ButtonHovered] = col(t.hovered.light_fill);
    c[ImGuiCol_ButtonActive] = col(t.active.light_fill);
    // Headers are selectable rows and tree nodes. A selected row shows the selection colour at
    // rest and switches to the grey button fills while hovered or pressed.
    c[ImGuiCol_Header] = col(t.selection_fill);
    c[ImGuiCol_HeaderHovered] = col(t.hovered.light_fill);
    c[ImGuiCol_HeaderActive] = col(t.active.light_fill);
    c[ImGuiCol_Separator] = col(t.noninteractive.frame.color);
    c[ImGuiCol_SeparatorHovered] = col(t.hovered.frame.color);
    c[ImGuiCol_SeparatorActive] = col(t.active.frame.color);
    // Transparent at rest, so the resize corner shows only under the mouse or while dragged.
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ResizeGripHovered] = col(t.hovered.frame.color);
    c[ImGuiCol_ResizeGripActive] = col(t.active.frame.color);
    c[ImGuiCol_Tab] = col(t.inactive.light_fill);
    c[ImGuiCol_TabHovered] = col(t.hovered.light_fill);
    c[ImGuiCol_TabActive] = col(t.selection_fill);
    c[ImGuiCol_TabUnfocused] = col(t.inactive.light_fill);
    c[ImGuiCol_TabUnfocusedActive] = col(t.selection_fill);
    c[ImGuiCol_PlotLines] = col(t.inactive.fg.color);
    c[ImGuiCol_PlotHistogram] = col(t.selection_fill);
    c[ImGuiCol_TableHeaderBg] = col(t.noninteractive.fill);
    c[ImGuiCol_TableBorderStrong] = col(t.noninteractive.frame.color);
    c[ImGuiCol_TableBorderLight] = col(t.noninteractive.frame.color);
    c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
    // White at 3 percent lifts alternate rows slightly over whatever is behind them: over gray 27
    // the result is about gray 34.
    c[ImGuiCol_TableRowBgAlt] = ImVec4(1, 1, 1, 0.03f);
    c[ImGuiCol_TextSelectedBg] = col(t.selection_fill);
    c[ImGuiCol_DragDropTarget] = col(t.selection_stroke.color);
    c[ImGuiCol_NavHighlight] = col(t.selection_stroke.color);
    c[ImGuiCol_NavWindowingHighlight] = col(t.selection_stroke.color);
    c[ImGuiCol_NavWindowingDimBg] = ImVec4(0, 0, 0, 0.35f);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0.35f);
}

}  // namespace morvane::toolkit
