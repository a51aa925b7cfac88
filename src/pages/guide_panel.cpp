/*
 * Draws the selected programme's details beside its action buttons. The panel passes its height,
 * less 30, to the column layout, which puts the text in a scrolling child and the buttons in a
 * group to its right. A pressed button only fills the caller's GuideActionSlot.
 */
#include "pages/guide_panel.hpp"

#include <algorithm>
#include <chrono>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/local_time.hpp"
#include "pages/guide.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {

std::string guide_programme_detail_line(const Programme& programme, const Channel* channel) {
    // Without a channel the line begins with the separator. With one it reads like "News  •  Mon
    // Jan 5, 19:30 – 20:00".
    return fill("{}  •  {} – {}{}", channel ? channel->name : std::string(),
                format_local(guide_local_time(programme.start), "%a %b %-d, %H:%M"),
                format_local(guide_local_time(programme.stop), "%H:%M"),
                programme.subtitle.empty() ? std::string() : fill("  •  {}", programme.subtitle));
}

void guide_programme_details(const Programme& programme, const Channel* channel) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 18.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
    // Two lines at most, so that a long title leaves the description in view.
    toolkit::bounded_text(programme.title, 2);
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kGreyText));
    toolkit::one_line_label(guide_programme_detail_line(programme, channel));
    ImGui::PopStyleColor();
    ImGui::PushFont(toolkit::font(toolkit::kProportional, 12.0f));
    ImGui::PushTextWrapPos(0.0f);
    toolkit::bounded_text(programme.description, toolkit::kDescriptionLines);
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
}

void guide_programme_actions(std::int64_t stop, GuideActionSlot& guide_action) {
    // Read on each call, so the two recording buttons disappear once the programme ends, even
    // while the panel stays open.
    const std::int64_t now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
                                 .time_since_epoch()
                                 .count();
    const auto button = [&](const char* text, GuideAction action) {
        // The slot is left as it was when nothing is pressed.
        if (action_button(text, 240.0f, 30.0f)) guide_action = {true, action};
    };
    if (now < stop) {
        button("⏰  Record this programme", GuideAction::RecordProgramme);
        button("⏰  Timer options…", GuideAction::TimerOptions);
    }
    button("▶  Play channel", GuideAction::PlayChannel);
}

void guide_programme_columns(const Programme& programme, const Channel* channel, GuideActionSlot& guide_action,
                             float height) {
    // Leaves 260 pixels for the 240-pixel buttons and the gap before them.
    const float details_width = ImGui::GetContentRegionAvail().x - 260.0f;
    // A description taller than the panel scrolls inside its column.
    if (ImGui::BeginChild("guide_programme_details", ImVec2(std::max(details_width, 1.0f), height), false)) {
        guide_programme_details(programme, channel);
    }
    // Required even when BeginChild returned false.
    ImGui::EndChild();
    ImGui::SameLine();
    // Without the group, the second button would return to the left margin, under the details.
    ImGui::BeginGroup();
    guide_programme_actions(programme.stop, guide_action);
    ImGui::EndGroup();
}

void guide_programme_panel(float panel_height, const GuideSelection& selection, const Channel* channel,
                           GuideActionSlot& guide_action) {
    guide_programme_columns(selection.programme, channel, guide_action, panel_height - 30.0f);
}

}  // namespace morvane
