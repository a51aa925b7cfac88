/*
 * Lays out the series page as three columns: categories, the filtered list, and the details of the
 * selected series with its episodes. The category and the lowered search text decide the cached
 * rows, a click in the list stores a series id, and the details are drawn from that id. Episodes
 * show up once the map has an entry for the series. Loading, favouriting, downloading and playing
 * are only requested here, by filling optionals that the caller acts on.
 */
#include "pages/series.hpp"

#include <algorithm>
#include <cstdio>

#include <imgui.h>

#include "app/text_fill.hpp"
#include "app/widgets.hpp"
#include "model/orders.hpp"
#include "pages/categories.hpp"
#include "pages/downloads.hpp"
#include "pages/list_parts.hpp"
#include "pages/movies.hpp"
#include "pages/settings.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/fonts.hpp"

namespace morvane {
namespace {

constexpr ImU32 kGrey = IM_COL32(170, 170, 170, 255);

// "S01E05": each number at least two digits, zero-padded after any minus sign.
std::string episode_code(const Episode& episode) {
    // The width of 2 is a minimum, so episode 123 gives "S01E123". Two ints of at most 11
    // characters each, the two letters and the terminator need 25 bytes, which fits.
    char code[32];
    std::snprintf(code, sizeof code, "S%02dE%02d", static_cast<int>(episode.season), static_cast<int>(episode.episode));
    return code;
}

}  // namespace

void series_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library,
                 const LoweredNames& names, CategoryFilter& series_filter, std::string& series_search,
                 std::optional<std::uint64_t>& selected_series,
                 const std::map<std::uint64_t, std::vector<Episode>>& episodes, const std::string& lowered_search,
                 ListCache& series_list_cache, std::optional<Series>& episode_request,
                 std::optional<Favorite>& favorite_toggle, std::optional<DownloadRequest>& download_request,
                 std::optional<PlayRequest>& play_request) {
    series_category_column(available_height, library.categories, series_filter);
    ImGui::SameLine();
    // Measured after SameLine(), so it divides only the room left beside the category column.
    const float width = list_column_width(ImGui::GetContentRegionAvail().x, 400.0f, 260.0f);
    series_list_column(width, available_height, library, names, series_filter, series_search, lowered_search,
                       series_list_cache, selected_series);
    ImGui::SameLine();
    // Looked up after the list is drawn, so a click shows its details in the same frame. Only the
    // id is kept between frames; the pointer is found anew each time and does not outlive a change
    // of library.
    const Series* series = selected_series ? series_by_id(library, names, *selected_series) : nullptr;
    column_frame("series_details", 364.0f, available_height - 20.0f, [&] {
        series_details(series, library.favorites, episodes, downloads, episode_request, favorite_toggle,
                       download_request, play_request);
    });
}

void series_category_column(float available_height, const std::vector<Category>& categories,
                            CategoryFilter& series_filter) {
    category_column("series_categories", available_height, categories, ContentKind::Series, series_filter);
}

// The search box edits series_search, while the rows are matched against lowered_search as passed
// in. A letter typed in this frame therefore narrows the list only when a later call brings the
// new lowered text.
void series_list_column(float width, float available_height, const Library& library, const LoweredNames& names,
                        const CategoryFilter& series_filter, std::string& series_search,
                        const std::string& lowered_search, ListCache& series_list_cache,
                        std::optional<std::uint64_t>& selected_series) {
    // Whatever the matching depends on has to be part of the key: a new condition in the callback
    // that is left out of it would keep showing old rows.
    refresh_list_cache(series_list_cache, list_cache_key(names.generation, series_filter, lowered_search), [&] {
        return series_matches_filter(library.series, names.series, series_filter, lowered_search);
    });
    // Positions in library.series, not ids. This refers into the cache, so the cache must not be
    // refreshed while the list is being drawn.
    const std::vector<std::size_t>& rows = series_list_cache.rows;
    list_column(
        "series_list", width, available_height, [&] { list_search_row("series search box", series_search); },
        [&](float list_width, float list_height) {
            virtual_list("series_rows", list_width, list_height, rows.size(), kRowPitch,
                         list_filter_text(series_filter, lowered_search), [&](std::size_t first, std::size_t end) {
                             series_list_row(library.series, rows, first, end, selected_series);
                         });
        });
}

// Draws the half-open range [first, end) of rows. With rows {2, 5, 9}, first 1 and end 3, it draws
// the series at positions 5 and 9.
void series_list_row(const std::vector<Series>& series, const std::vector<std::size_t>& rows, std::size_t first,
                     std::size_t end, std::optional<std::uint64_t>& selected_series) {
    for (std::size_t i = first; i < end && i < rows.size(); ++i) {
        if (rows[i] >= series.size()) {  // rows of a list that changed without a save
            // An empty item of the same height keeps the rows after it in their places.
            ImGui::Dummy(ImVec2(0.0f, kRowHeight));
            continue;
        }
        const Series& one = series[rows[i]];
        // A named object, so that it lasts to the end of the loop body and covers the label below;
        // two series of one title stay separate widgets.
        RecordId id(one.id);
        // An empty selection compares unequal to every id, so nothing is highlighted until a row
        // is picked.
        if (selectable_label(one.title, selected_series == one.id, kRowHeight)) selected_series = one.id;
    }
}

void series_details(const Series* series, const std::vector<Favorite>& favorites,
                    const std::map<std::uint64_t, std::vector<Episode>>& episodes,
                    const std::vector<DownloadEntry>& downloads, std::optional<Series>& episode_request,
                    std::optional<Favorite>& favorite_toggle, std::optional<DownloadRequest>& download_request,
                    std::optional<PlayRequest>& play_request) {
    if (!series) {
        grey_text("Select a series");
        return;
    }
    details_heading(series->title, series->year, series->genre, series->rating, series->plot);
    vertical_space(6.0f);
    series_detail_buttons(*series, favorites, episode_request, favorite_toggle);
    const auto loaded = episodes.find(series->id);
    // No entry means the episodes were not loaded, and the heading and buttons stand alone. An
    // entry with an empty list still gets its scroll area, without rows.
    if (loaded == episodes.end()) return;
    // A long plot can use up the column; the floor keeps the height positive, so -5 left over
    // becomes 1.
    toolkit::fit_scroll_area("episodes", std::max(ImGui::GetContentRegionAvail().y, 1.0f), [&] {
        episode_rows(*series, loaded->second, downloads, download_request, play_request);
    });
}

void series_detail_buttons(const Series& series, const std::vector<Favorite>& favorites,
                           std::optional<Series>& episode_request, std::optional<Favorite>& favorite_toggle) {
    // Copies the whole series into the request, which therefore does not depend on the library
    // staying unchanged.
    if (styled_button(" Load episodes ")) episode_request = series;
    ImGui::SameLine();
    // A favourite is recognised by provider, kind and external id, not by the series' own id. Both
    // labels lead to the same toggle request.
    if (styled_button(holds_favorite(favorites, series.provider_id, ContentKind::Series, series.external_id) ? " ★ Favorited " : " ☆ Favorite ")) {
        favorite_toggle = favorite_of(series);
    }
}

void episode_rows(const Series& series, const std::vector<Episode>& list, const std::vector<DownloadEntry>& downloads,
                  std::optional<DownloadRequest>& download_request, std::optional<PlayRequest>& play_request) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Episodes have no id: their place in the loaded list tells two of one label apart.
        ImGui::PushID(static_cast<int>(i));
        episode_row(series, list[i], downloads, download_request, play_request);
        ImGui::PopID();
    }
}

// Draws the download button, the playable label and, if this episode was ever queued, the status
// of its newest download. Downloads are matched by the episode's address, so a changed title does
// not lose the status. The label leaves out the series name, while the play and download requests
// carry the full title.
void episode_row(const Series& series, const Episode& episode, const std::vector<DownloadEntry>& downloads,
                 std::optional<DownloadRequest>& download_request, std::optional<PlayRequest>& play_request) {
    const std::string title = episode_download_title(series.title, episode);
    const std::string label = episode_label(episode);
    const DownloadEntry* newest = newest_download_for(downloads, episode.url);
    const std::string status = newest ? download_status_text(*newest) : std::string();
    // Both outlive the block below: a status that goes underneath can be placed only after the row
    // has ended.
    float label_x = 0.0f;
    bool status_below = false;
    {
        toolkit::CentredRow row(ImGui::GetTextLineHeight());
        row.next(ImGui::GetTextLineHeight());
        ImGui::BeginDisabled(download_running_for(downloads, episode.url));
        if (ImGui::SmallButton("⬇")) download_request = DownloadRequest{title, episode.url};
        ImGui::EndDisabled();
        // Asks about the last item, so it must stay right after the button. Without the flag,
        // ImGui reports a disabled button as not hovered and the tooltip would vanish during a
        // running download.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("Download this episode");
        row.next(ImGui::GetTextLineHeight());
        label_x = ImGui::GetCursorPosX();
        if (selectable_label(label, false)) play_request = PlayRequest{episode.url, title};
        if (newest) {
            // The room to the right of the label, in window coordinates like label_x. With the
            // right edge at 350, label_x at 30 and a label 200 wide, 120 remain; at a spacing of
            // 8, a status 100 wide fits (108) and one 115 wide goes below (123).
            const float room = ImGui::GetContentRegionMax().x - label_x - ImGui::CalcTextSize(label.c_str()).x;
            // The status must be measured in the size it is drawn in, 11; the surrounding font
            // would give a wrong width and height.
            ImGui::PushFont(toolkit::font(toolkit::kProportional, 11.0f));
            // A status that does not fit beside the label goes under it rather than being cut.
            status_below = ImGui::CalcTextSize(status.c_str()).x + ImGui::GetStyle().ItemSpacing.x > room;
            if (!status_below) row.next(toolkit::CentredRow::text_height());
            ImGui::PopFont();
            if (!status_below) styled_label({status, kGrey, 11.0f});
        }
    }
    if (status_below) {
        // Lines the status up with the start of the label rather than with the download button.
        ImGui::SetCursorPosX(label_x);
        styled_label({status, kGrey, 11.0f});
    }
}

// Series "Harbour", season 1, episode 5, titled "Storm", gives "Harbour S01E05 Storm".
std::string episode_download_title(const std::string& series_title, const Episode& episode) {
    return fill("{} {} {}", series_title, episode_code(episode), episode.title);
}

std::string episode_label(const Episode& episode) { return fill("{}  {}", episode_code(episode), episode.title); }

}  // namespace morvane
