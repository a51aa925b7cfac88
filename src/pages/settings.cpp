#include "pages/settings.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

#include <imgui.h>

#include "app/widgets.hpp"

namespace morvane {

void settings_page(RecorderShared&, Settings&, std::string&) {}

void duration_choices(std::uint32_t& minutes) {
    for (std::uint32_t choice = 30; choice <= 480; choice += 30) {
        const std::string label = duration_text(choice);
        if (ImGui::Selectable(label.c_str(), choice == minutes)) minutes = choice;
    }
}

}  // namespace morvane
