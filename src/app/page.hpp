#pragma once
// The eleven pages of the main window, their titles and the start-page words of the command line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

enum class Page : std::uint8_t {
    Dashboard,
    LiveTv,
    Providers,
    Guide,
    Timers,
    Downloads,
    Movies,
    Series,
    Favorites,
    Search,
    Settings,
};

// The title drawn above the page ("TV Guide", "Timer Recordings", ...).
std::string_view page_title_text(Page page);

// What a `--page` word opens, and which first item it preselects.
struct StartPage {
    Page page = Page::Dashboard;
    bool select_first_channel = false;  // "live", "livetv": selected_channel
    bool timer_first_channel = false;   // "timers": the timer form's channel
    bool select_first_movie = false;    // "movies": selected_movie
    bool operator==(const StartPage&) const = default;
};

// The word lower-cased (full Unicode) and looked up whole; any other word gives the Dashboard.
StartPage start_page_for_word(std::string_view word);

// The argument after the first argument that is exactly `option`; nothing when that first
// occurrence is the last argument or the option is absent. Later occurrences never count.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view option);

inline std::optional<std::string> screenshot_path_from_args(const std::vector<std::string>& args) {
    return option_value(args, "--screenshot");
}
// "WIDTHxHEIGHT" (decimal, both above zero) as a window size; nothing for any other text.
std::optional<std::pair<int, int>> window_size_from_text(std::string_view text);

inline std::optional<std::string> page_word_from_args(const std::vector<std::string>& args) {
    return option_value(args, "--page");
}

}  // namespace morvane
