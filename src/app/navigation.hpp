#pragma once
// The side panel (page entries, running counters, version) and the status bar.
#include <optional>
#include <string>

#include "app/app.hpp"

namespace morvane {

inline constexpr const char* version_text = "3001";

// How many downloads are Running.
std::size_t running_download_count(const std::vector<DownloadEntry>& downloads);

void side_navigation(App& app);
// One page entry: when clicked, the page being chosen becomes `entry`.
void nav_button(float width, Page entry, const char* label, Page& chosen);
void navigation_footer();

void status_bar(const std::string& status, const std::optional<std::string>& busy);
void status_line(const std::string& status, const std::optional<std::string>& busy);

void central_panel(App& app);

}  // namespace morvane
