/*
 * Draws the side panel and the status line afresh each frame from the App's state. The page
 * entries write to a local choice, stored in app.page once after the last entry. The recording
 * count is read from the recorder's shared state under its mutex, the download count from the
 * App's own list. The rest of the window is handed to the router.
 */
#include "app/navigation.hpp"

#include <algorithm>
#include <cmath>
#include "app/text_fill.hpp"
#include <mutex>

#include <imgui.h>

#include "app/router.hpp"
#include "app/widgets.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"
#include "toolkit/text.hpp"

namespace morvane {
namespace {

constexpr float entry_width = 181.0f;

// A size of 0 keeps the current font. The push and the pop hang on the same test, so ImGui's font
// stack stays balanced.
void coloured_text(const std::string& text, ImU32 colour, float size = 0.0f) {
    if (size > 0.0f) ImGui::PushFont(toolkit::font(toolkit::kProportional, size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    toolkit::text(text);
    ImGui::PopStyleColor();
    if (size > 0.0f) ImGui::PopFont();
}

}  // namespace

std::size_t running_download_count(const std::vector<DownloadEntry>& downloads) {
    return static_cast<std::size_t>(std::count_if(downloads.begin(), downloads.end(), [](const DownloadEntry& d) {
        return download_status(d).running();
    }));
}

// Leaves `chosen` alone unless clicked, so one variable can pass through a whole run of entries
// and still hold the current page when none was clicked.
void nav_button(float width, Page entry, const char* label, Page& chosen) {
    if (action_button(label, width, 32.0f)) chosen = entry;
    vertical_space(4.0f);
}

void navigation_footer() {
    // Laid out from the bottom up: the 11-point line ends 10 points above the panel's inner edge.
    ImFont* small = toolkit::font(toolkit::kProportional, 11.0f);
    // Without the small font the height falls back to that of the current one.
    const float line = small ? small->FontSize : ImGui::GetTextLineHeight();
    // In a window 700 high with a padding of 8 and a line of 11, the text starts at 700 - 8 - 10 -
    // 11 = 671.
    const float top = ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y - 10.0f - line;
    // In a low window the line follows the entries instead of being drawn over them.
    ImGui::SetCursorPosY(std::max(top, ImGui::GetCursorPosY()));
    coloured_text(fill("Version {}", version_text), IM_COL32(120, 120, 120, 255), 11.0f);
}

void side_navigation(App& app) {
    vertical_space(22.0f);
    bold_text("MORVANE", 30.0f);
    vertical_space(30.0f);
    Page chosen = app.page;
    nav_button(entry_width, Page::LiveTv, "Live TV", chosen);
    nav_button(entry_width, Page::Providers, "Providers", chosen);
    vertical_space(8.0f);
    horizontal_rule(entry_width, IM_COL32(160, 160, 160, 255));
    vertical_space(14.0f);
    nav_button(entry_width, Page::Dashboard, "Dashboard", chosen);
    nav_button(entry_width, Page::Guide, "Guide", chosen);
    nav_button(entry_width, Page::Timers, "Timers", chosen);
    nav_button(entry_width, Page::Downloads, "Downloads", chosen);
    nav_button(entry_width, Page::Movies, "Movies", chosen);
    nav_button(entry_width, Page::Series, "Series", chosen);
    nav_button(entry_width, Page::Favorites, "Favorites", chosen);
    nav_button(entry_width, Page::Search, "Search", chosen);
    nav_button(entry_width, Page::Settings, "Settings", chosen);
    app.page = chosen;
    std::size_t recordings = 0;
    {
        // The lock covers only the reading of the count; nothing is drawn while it is held.
        std::lock_guard lock(app.shared->mutex);
        recordings = app.shared->recordings.size();
    }
    if (recordings > 0) {
        vertical_space(16.0f);
        coloured_text(fill("● Recording {}", recordings), IM_COL32(229, 72, 72, 255));
    }
    if (const std::size_t running = running_download_count(app.downloads); running > 0) {
        vertical_space(6.0f);
        coloured_text(fill("⬇ Downloading {}", running), IM_COL32(124, 211, 124, 255));
    }
    navigation_footer();
}

void status_line(const std::string& status, const std::optional<std::string>& busy) {
    if (busy) {
        toolkit::spinner();
        ImGui::SameLine();
        coloured_text(*busy, IM_COL32(170, 170, 170, 255));
        // Keeps the status text on the same row, after the busy text.
        ImGui::SameLine();
    }
    coloured_text(status, IM_COL32(170, 170, 170, 255), 12.0f);
}

void status_bar(const std::string& status, const std::optional<std::string>& busy) {
    // Lowers the text to the baseline of framed widgets; it has to come before the first item of
    // the row.
    ImGui::AlignTextToFramePadding();
    status_line(status, busy);
}

void central_panel(App& app) { show_page(app); }

}  // namespace morvane
