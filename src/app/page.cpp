/*
 * Turns pages into titles, and command-line texts into a start page, an option's value or a window
 * size. The functions depend on their arguments alone, and input they do not know gives the
 * Dashboard or nothing, never an error.
 */
#include "app/page.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "common/unicode.hpp"

namespace morvane {

std::string_view page_title_text(Page page) {
    // With no default case, a compiler can warn when a new page has no title; the return below
    // serves values outside the enum.
    switch (page) {
        case Page::Dashboard: return "Dashboard";
        case Page::LiveTv: return "Live TV";
        case Page::Providers: return "Providers";
        case Page::Guide: return "TV Guide";
        case Page::Timers: return "Timer Recordings";
        case Page::Downloads: return "Downloads";
        case Page::Movies: return "Movies";
        case Page::Series: return "Series";
        case Page::Favorites: return "Favorites";
        case Page::Search: return "Search";
        case Page::Settings: return "Settings";
    }
    return "Dashboard";
}

StartPage start_page_for_word(std::string_view word) {
    // The flags follow the order of StartPage's fields; a row with a page alone leaves all three
    // false.
    static const std::array<std::pair<std::string_view, StartPage>, 11> table{{
        {"live", {Page::LiveTv, true, false, false}},
        {"livetv", {Page::LiveTv, true, false, false}},
        {"guide", {Page::Guide}},
        {"timers", {Page::Timers, false, true, false}},
        {"movies", {Page::Movies, false, false, true}},
        {"series", {Page::Series}},
        {"search", {Page::Search}},
        {"settings", {Page::Settings}},
        {"providers", {Page::Providers}},
        {"downloads", {Page::Downloads}},
        {"favorites", {Page::Favorites}},
    }};
    const std::string lowered = to_lower(word);
    for (const auto& [name, start] : table) {
        if (lowered == name) return start;
    }
    return StartPage{};
}

std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view option) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The value is taken as it stands, even when it looks like an option: "--page --page live"
        // gives "--page".
        if (args[i] != option) continue;
        if (i + 1 < args.size()) return args[i + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<int, int>> window_size_from_text(std::string_view text) {
    // "1280x720" splits into 1280 and 720. In "1280x720x2" the second part is "720x2", which fails
    // as a number.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<int> {
        int value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // from_chars stops at the first character that is not a digit, so `end` must be the end of
        // the text. Overflow comes back as an error, and a minus sign is caught by the test for
        // zero or less.
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value <= 0 ||
            value > 16384)
            return std::nullopt;
        return value;
    };
    const std::optional<int> w = number(text.substr(0, x)), h = number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::make_pair(*w, *h);
}

}  // namespace morvane
