#pragma once
// The two-column grids of the Providers and Settings forms: labels in the strong text colour, the
// inputs at one x beside the widest label, each row centred vertically on its tallest item.
// UI thread, inside a frame.
#include <algorithm>
#include <initializer_list>

#include <imgui.h>

#include "toolkit/controls.hpp"
#include "toolkit/theme.hpp"

namespace morvane {

class FormGrid {
public:
    FormGrid(std::initializer_list<const char*> labels, float column_gap, float row_gap) : column_gap_(column_gap) {
        for (const char* label : labels) label_width_ = std::max(label_width_, ImGui::CalcTextSize(label).x);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, row_gap));
    }
    ~FormGrid() { ImGui::PopStyleVar(); }
    FormGrid(const FormGrid&) = delete;
    FormGrid& operator=(const FormGrid&) = delete;

    // One row `height` high. The input draws its first item (`first_height` high) where the row
    // puts it; a row of several items lays them out itself (a CentredRow of its own).
    template <typename Input>
    void row(const char* label, float height, float first_height, Input&& input) {
        const float left = ImGui::GetCursorPosX();
        toolkit::CentredRow r(height);
        r.next(toolkit::CentredRow::text_height());
        ImGui::PushStyleColor(ImGuiCol_Text, toolkit::to_imgui(toolkit::kStrongText));
        ImGui::TextUnformatted(label);
        ImGui::PopStyleColor();
        r.next(first_height);
        ImGui::SetCursorPosX(left + label_width_ + column_gap_);
        input();
    }

private:
    float label_width_ = 0.0f;
    float column_gap_;
};

}  // namespace morvane
