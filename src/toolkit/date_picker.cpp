/*
 * Draws a button that opens a calendar popup and writes the clicked day back through the caller's
 * reference. The month on view is separate from the chosen date: it is kept between frames as one
 * integer in ImGui's storage, with to_index and from_index converting it. Opening the popup sets
 * that integer, the arrows move it, and the grid is laid out from it.
 */
#include "toolkit/date_picker.hpp"

#include <imgui.h>

#include <cstdio>
#include <string>

#include "common/calendar_names.hpp"
#include "platform/local_zone.hpp"
#include "toolkit/fonts.hpp"

namespace morvane::toolkit {
namespace {

using namespace std::chrono;

constexpr const char* kWeekdays[] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

year_month_day today() {
    const auto now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const std::tm tm = local_fields_of_unix(now).value_or(std::tm{});
    return year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
           day{static_cast<unsigned>(tm.tm_mday)};
}

std::string date_text(const year_month_day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

// The month shown lives in ImGui's storage under the popup, as months since year 0.
int to_index(year_month ym) {
    return static_cast<int>(ym.year()) * 12 + static_cast<int>(static_cast<unsigned>(ym.month())) - 1;
}
// Index 24290 gives year 2024 and remainder 2, so March; to_index turns that back into 2024 * 12 +
// 3 - 1. The division suits indices from 0 up, which the caller's lower limit ensures.
year_month from_index(int i) {
    return year{i / 12} / month{static_cast<unsigned>(i % 12 + 1)};
}

}  // namespace

bool date_picker_button(const char* id, year_month_day& date) {
    bool changed = false;
    ImGui::PushID(id);
    // Pointer and key are taken before BeginPopup, so they belong to the enclosing window. The
    // popup has a storage of its own, and a lookup made there would miss the month the button
    // stored.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID view_key = ImGui::GetID("view");
    const std::string label = drawable_text(date_text(date) + " 📆");
    if (ImGui::Button(label.c_str())) {
        const year_month_day start = date.ok() ? date : today();
        storage->SetInt(view_key, to_index(start.year() / start.month()));
        ImGui::OpenPopup("calendar");
    }
    if (ImGui::BeginPopup("calendar")) {
        int view = storage->GetInt(view_key, to_index(today().year() / today().month()));
        if (ImGui::Button("<<")) view -= 12;
        ImGui::SameLine();
        if (ImGui::Button("<")) view -= 1;
        view = std::max(view, 12);  // year 1 at the earliest
        // The month is fixed here for both the title and the grid. The left arrows act before this
        // and show at once; the right arrows are drawn after it and take effect in the next frame.
        const year_month ym = from_index(view);
        ImGui::SameLine();
        char title[48];
        std::snprintf(title, sizeof title, "%s %d", kMonthNames[static_cast<unsigned>(ym.month()) - 1],
                      static_cast<int>(ym.year()));
        // A fixed width for the title, whatever the month, keeps the right arrows from moving
        // under the mouse.
        const float title_w = ImGui::CalcTextSize("September 0000").x;
        const float x = ImGui::GetCursorPosX();
        ImGui::SetCursorPosX(x + (title_w - ImGui::CalcTextSize(title).x) * 0.5f);
        ImGui::TextUnformatted(title);
        ImGui::SameLine(x + title_w + ImGui::GetStyle().ItemSpacing.x);
        if (ImGui::Button(">")) view += 1;
        ImGui::SameLine();
        if (ImGui::Button(">>")) view += 12;
        storage->SetInt(view_key, view);

        const year_month_day now = today();
        if (ImGui::BeginTable("days", 7, ImGuiTableFlags_SizingFixedSame)) {
            for (const char* w : kWeekdays)
                ImGui::TableSetupColumn(w);
            ImGui::TableHeadersRow();
            const weekday first{sys_days{ym / 1}};
            // Blank cells before day 1: c_encoding counts from Sunday as 0, so a month starting on
            // Wednesday gives (3 + 6) % 7 = 2 and one starting on Sunday gives 6.
            const unsigned lead = (first.c_encoding() + 6) % 7;  // Monday first
            const unsigned days = static_cast<unsigned>((ym / last).day());
            const float cell = ImGui::GetFrameHeight() * 1.2f;
            for (unsigned i = 0; i < lead; ++i)
                ImGui::TableNextColumn();
            for (unsigned d = 1; d <= days; ++d) {
                ImGui::TableNextColumn();
                const year_month_day this_day = ym / day{d};
                const bool chosen = this_day == date;
                if (this_day == now) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetColorU32(ImGuiCol_NavHighlight));
                char text[4];
                std::snprintf(text, sizeof text, "%u", d);
                if (ImGui::Selectable(text, chosen, 0, ImVec2(cell, 0))) {
                    date = this_day;
                    changed = true;
                    ImGui::CloseCurrentPopup();
                }
                if (this_day == now) ImGui::PopStyleColor();
            }
            ImGui::EndTable();
        }
        if (ImGui::Button("Today")) {
            date = now;
            changed = true;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

}  // namespace morvane::toolkit
