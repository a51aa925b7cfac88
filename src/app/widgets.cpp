/*
 * Draws the shell's shared controls on ImGui and words lengths of time in minutes. The drawing
 * functions keep no state of their own: each submits its items at the current cursor and pops
 * whatever font, colours and style values it pushed before it returns. Both standard buttons take
 * their look from one scoped object and then label the drawn item for the headless driver.
 * Headings and page titles are one bold label at two sizes.
 */
#include "app/widgets.hpp"

#include "app/text_fill.hpp"

#include <cmath>

#include <imgui.h>

#include "toolkit/fonts.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

// Channels run from 0 to 255; the float divisor avoids integer division, so 221 becomes about
// 0.867 rather than 0.
ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

// The colours and strokes of the standard button, pushed for one button.
class ButtonLook {
public:
    ButtonLook() {
        ImGui::PushFont(toolkit::font(toolkit::kProportional, 13.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, rgb(0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Button, rgb(221, 221, 221));
        // Hovered and pressed repeat the resting fill, so the button does not change colour under
        // the pointer.
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(221, 221, 221));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(221, 221, 221));
        ImGui::PushStyleColor(ImGuiCol_Border, rgb(150, 150, 150));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0.0f);
    }
    ~ButtonLook() {
        // These counts must match the constructor's two style values and five colours, or ImGui's
        // stacks go out of balance.
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor(5);
        ImGui::PopFont();
    }
    // A copy would pop the same entries a second time.
    ButtonLook(const ButtonLook&) = delete;
    ButtonLook& operator=(const ButtonLook&) = delete;
};

}  // namespace

std::string duration_text(std::uint32_t minutes) {
    const std::uint32_t hours = minutes / 60;
    const std::uint32_t rest = minutes % 60;
    if (minutes < 60) return fill("{} minutes", minutes);
    if (rest == 0) return fill("{} hour{}", hours, minutes == 60 ? "" : "s");
    // A rest of 0 has already returned, so this catches only a rest of 30: 90 gives "1½ hours",
    // while 75 falls through to "1 h 15 min".
    if (minutes % 30 == 0) return fill("{}½ hours", hours);
    return fill("{} h {} min", hours, rest);
}

// The button just drawn, by "button" and its text, for the headless driver: the whole frame of the
// button, where its text alone may be in view while the button is cut.
void name_button(std::string_view text) {
    // Must run straight after the button, since it labels the last item. Without "##", find yields
    // npos and the whole text is kept.
    toolkit::label_last_item(fill("button {}", text.substr(0, text.find("##"))));
}

bool styled_button(std::string_view text) {
    ButtonLook look;
    const std::string label = toolkit::drawable_text(text);
    // Width 0 lets ImGui size the button to its label.
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(0.0f, 34.0f));
    name_button(text);
    return pressed;
}

bool action_button(std::string_view text, float width, float height) {
    ButtonLook look;
    const std::string label = toolkit::drawable_text(text);
    const bool pressed = ImGui::Button(label.c_str(), ImVec2(width, height));
    name_button(text);
    return pressed;
}

void bold_text(std::string_view text, float size) {
    ImGui::PushFont(toolkit::font("bold", size));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(255, 255, 255));
    toolkit::text(text);
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void section_heading(std::string_view text) { bold_text(text, 21.0f); }

void page_title(std::string_view text) { bold_text(text, 30.0f); }

bool compact_cell(std::string_view label) {
    const ImVec2 cell(70.0f, 24.0f);
    // Taken before the button, which moves the cursor on.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The id comes from the label, so equal labels in one ImGui id scope would clash.
    const std::string id = fill("##cell{}", label);
    const bool clicked = ImGui::InvisibleButton(id.c_str(), cell);
    const ImVec2 text_size = toolkit::text_size(label);
    // A text 30 wide starts 20 from the left edge; one wider than 70 spills over both sides
    // equally.
    const ImVec2 at(origin.x + (cell.x - text_size.x) * 0.5f, origin.y + (cell.y - text_size.y) * 0.5f);
    toolkit::add_text(ImGui::GetWindowDrawList(), at, ImGui::GetColorU32(ImGuiCol_Text), label);
    return clicked;
}

void framed_panel(const char* id, const std::function<void()>& body, float height, float width) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, rgb(31, 31, 31));
    ImGui::PushStyleColor(ImGuiCol_Border, rgb(180, 180, 180));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
    const bool open = ImGui::BeginChild(id, ImVec2(width, height), true, ImGuiWindowFlags_AlwaysUseWindowPadding);
    // Popped before the body runs, so its own widgets and child windows don't inherit the panel's
    // look.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (open) body();
    // ImGui requires this even when BeginChild returned false.
    ImGui::EndChild();
}

void grey_text(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(170, 170, 170));
    toolkit::bounded_text(text);
    ImGui::PopStyleColor();
}

void horizontal_rule(float width, unsigned int colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, 1.0f));
    const float y = std::floor(at.y);  // AddLine itself moves to the pixel centre
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, y), ImVec2(at.x + width, y), colour, 1.0f);
}

void vertical_space(float points) {
    // The space comes on top of the usual gap between two items, and a dummy item brings one gap
    // of its own.
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    if (points > gap) {
        // With a gap of 4, asking for 10 gives a 6-high dummy plus its gap.
        ImGui::Dummy(ImVec2(0.0f, points - gap));
    } else {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
    }
}

}  // namespace morvane
