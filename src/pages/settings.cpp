#include "pages/settings.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "recorder/ffmpeg.hpp"
#include "toolkit/fonts.hpp"

namespace morvane {

void settings_page(RecorderShared&, Settings&, std::string&) {}

StyledLabel ffmpeg_status_label() {
    if (const auto found = find_ffmpeg()) {
        return {fill("FFmpeg: {}", found->string()), IM_COL32(170, 170, 170, 255), 11.0f};
    }
    return {"FFmpeg: Not found. Put ffmpeg.exe beside this program or add FFmpeg to PATH before recording.",
            IM_COL32(229, 72, 72, 255), 11.0f};
}

void styled_label(const StyledLabel& label) {
    ImGui::PushFont(toolkit::font(toolkit::kProportional, label.size));
    ImGui::PushStyleColor(ImGuiCol_Text, label.colour);
    ImGui::TextUnformatted(label.text.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void duration_choices(std::uint32_t& minutes) {
    for (std::uint32_t choice = 30; choice <= 480; choice += 30) {
        const std::string label = duration_text(choice);
        if (ImGui::Selectable(label.c_str(), choice == minutes)) minutes = choice;
    }
}

}  // namespace morvane
