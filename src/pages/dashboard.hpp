#pragma once
// The Dashboard's parts; the page router lays the page out around them and keeps their lists
// (favourite channels, the first mapped channels) until the library changes. UI thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.hpp"

namespace morvane {

// The four (caption, count) cards in one row, `gap` apart.
void dashboard_stat_cards(float gap, const std::array<std::pair<std::string_view, std::size_t>, 4>& cards,
                          float card_width);

// The quick-action buttons "     Live TV     " ... "     Providers     "; each sets the page.
void dashboard_quick_actions(Page& page);
// Their pages, in button order.
inline constexpr std::array<std::pair<std::string_view, Page>, 8> kQuickActions{{
    {"Live TV", Page::LiveTv},
    {"TV Guide", Page::Guide},
    {"Timers", Page::Timers},
    {"Movies", Page::Movies},
    {"Series", Page::Series},
    {"Favorites", Page::Favorites},
    {"Search", Page::Search},
    {"Providers", Page::Providers},
}};

// "Favorite Channels" and "Now on TV". Now on TV shows the favourite channels, or, when there are
// none, `first_mapped` (the first 60 channels the guide index maps). A click fills channel_select;
// a double-click on a favourite fills play_request instead.
void dashboard_channel_lists(float column_width, const std::vector<Channel>& favorite_channels,
                             const std::vector<Channel>& first_mapped, std::optional<PlayRequest>& play_request,
                             std::optional<std::uint64_t>& channel_select, App& app);

// A Now on TV row, NowOnTvRow: app/page_state.hpp.

// The pieces of dashboard_channel_lists: each column is its heading and its list, a frame
// holding a scroll area of the rows in view.
void favorite_channels_column(float column_width, const std::vector<Channel>& favorite_channels,
                              std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& channel_select);
void favorite_channels_list(const std::vector<Channel>& favorite_channels, std::optional<PlayRequest>& play_request,
                            std::optional<std::uint64_t>& channel_select);
// The row of favourite channel `i`: a double-click plays it, a click selects it.
void favorite_channel_rows(const std::vector<Channel>& favorite_channels, std::size_t i,
                           std::optional<PlayRequest>& play_request, std::optional<std::uint64_t>& channel_select);
// `texts`, when given, holds each row's text once made (empty until then).
void now_on_tv_column(float column_width, const std::vector<NowOnTvRow>& on_now,
                      std::optional<std::uint64_t>& channel_select, std::vector<std::string>* texts = nullptr);
void now_on_tv_list(const std::vector<NowOnTvRow>& on_now, std::optional<std::uint64_t>& channel_select,
                    std::vector<std::string>* texts = nullptr);
// The channels, in order, that have a programme on at `now` (UTC seconds).
std::vector<NowOnTvRow> now_on_tv_rows(const std::vector<Channel>& channels, const GuideIndex& guide_index,
                                       const Guide& guide, GuideOverlaps& guide_overlaps, std::int64_t now);
// "{}  —  {}  ({}–{})": name, title, start and stop as "%H:%M" in local time.
std::string now_on_tv_text(const Channel& channel, const Programme& programme);

// The "Upcoming timers:" line: the texts joined by "     •     ", or "none".
void dashboard_upcoming_timers(const std::vector<std::string>& texts);
std::string upcoming_timers_line(const std::vector<std::string>& texts);

}  // namespace morvane
