/*
 * Finds library names that contain the typed text and draws the hits as rows with buttons.
 * find_search_hits returns positions rather than records, so search_results and search_result_list
 * look each one up in the vectors handed to them, which must be in the order of the lowered names
 * that were searched. The rows carry out no action: a pressed button fills one of the optional
 * requests for the caller to act on.
 */
#include "pages/search.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/widgets.hpp"
#include "common/unicode.hpp"
#include "model/orders.hpp"
#include "pages/favorites.hpp"
#include "pages/record_id.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/item_label.hpp"

namespace morvane {
namespace {

constexpr float kRowHeight = 34.0f;

// Collects positions in ascending order and stops scanning at the limit. With the names "bbc one",
// "cnn" and "bbc two", the text "bbc" gives {0, 2}. The comparison is byte for byte, so both sides
// must have been lowered alike. An empty text would match every name; the length check in
// find_search_hits keeps it from getting here.
std::vector<std::size_t> hits_in(const std::vector<std::string>& lowered_names, const std::string& lowered_search) {
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < lowered_names.size() && hits.size() < kSearchHitLimit; ++i) {
        if (lowered_names[i].find(lowered_search) != std::string::npos) hits.push_back(i);
    }
    return hits;
}

}  // namespace

void search_box(std::string& search_text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Find:");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(360.0f);
    ImGui::InputTextWithHint("##search_text", "channel, movie or series name", &search_text);
    // Must directly follow the input, since it applies to the last item; the "##" in the input's
    // own label hides that text on screen.
    toolkit::label_last_item("search_text");
}

// Steps by the number of bytes next_code_point consumed, so the loop ends only as long as that is
// never zero. "é" takes two bytes in UTF-8 but adds one to the count.
std::size_t character_count(std::string_view utf8) {
    std::size_t count = 0;
    char32_t cp = 0;
    for (std::size_t i = 0; i < utf8.size(); i += next_code_point(utf8, i, cp)) ++count;
    return count;
}

SearchHits find_search_hits(const std::string& lowered_search, const LoweredNames& names) {
    SearchHits hits;
    hits.searched = lowered_search;
    // Counts characters, not bytes: a lone "é" has size 2 yet is still too short. The early return
    // relies on too_short being set in a fresh SearchHits.
    if (character_count(lowered_search) < 2) return hits;
    hits.too_short = false;
    hits.channels = hits_in(names.channels, lowered_search);
    hits.movies = hits_in(names.movies, lowered_search);
    hits.series = hits_in(names.series, lowered_search);
    return hits;
}

void channel_result_row(const Channel& channel, std::optional<PlayRequest>& play_request,
                        std::optional<Favorite>& favorite_toggle, std::optional<std::uint64_t>& timer_request) {
    toolkit::CentredRow row(kRowHeight);
    tagged_row_name(row, "Channel", channel.name);
    row.next(kRowHeight);
    if (styled_button(" ▶ Play ")) play_request = PlayRequest{channel.stream_url, channel.name};
    row.next(kRowHeight);
    if (styled_button(" ☆ ")) {
        favorite_toggle = favorite_of(channel);
    }
    row.next(kRowHeight);
    if (styled_button(" ⏰ Timer ")) timer_request = channel.id;
}

void movie_result_row(const Movie& movie, std::optional<PlayRequest>& play_request,
                      std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle) {
    toolkit::CentredRow row(kRowHeight);
    tagged_row_name(row, "Movie", movie.title);
    row.next(kRowHeight);
    if (styled_button(" ▶ Play ")) play_request = PlayRequest{movie.stream_url, movie.title};
    row.next(kRowHeight);
    // DownloadRequest takes the title first and the address second, the reverse of PlayRequest
    // above.
    if (styled_button(" ⬇ Download ")) download_request = DownloadRequest{movie.title, movie.stream_url};
    row.next(kRowHeight);
    if (styled_button(" ☆ ")) {
        favorite_toggle = favorite_of(movie);
    }
}

void series_result_row(const Series& series, std::optional<Favorite>& favorite_toggle) {
    toolkit::CentredRow row(kRowHeight);
    tagged_row_name(row, "Series", series.title);
    row.next(kRowHeight);
    if (styled_button(" ☆ ")) {
        favorite_toggle = favorite_of(series);
    }
}

void search_result_list(const SearchHits& hits, const std::vector<Channel>& channels,
                        const std::vector<Movie>& movies, const std::vector<Series>& series,
                        std::optional<PlayRequest>& play_request, std::optional<Favorite>& favorite_toggle,
                        std::optional<std::uint64_t>& timer_request, std::optional<DownloadRequest>& download_request) {
    if (hits.empty()) {
        grey_text("Nothing found.");
        return;
    }
    // The three kinds form one run of row numbers. With 3 channels, 2 movies and 4 series,
    // film_start is 3, series_start 5 and total 9: row 4 is movie hit 4 - 3 = 1, and row 7 is
    // series hit 7 - 5 = 2.
    const std::size_t film_start = hits.channels.size();
    const std::size_t series_start = film_start + hits.movies.size();
    const std::size_t total = series_start + hits.series.size();
    ImGuiListClipper clipper;
    // The clipper works out the visible range from a single pitch, so every row must really take
    // up that height or the rows drift from the scroll position.
    clipper.Begin(static_cast<int>(total), button_row_pitch());
    while (clipper.Step()) {
        for (auto i = static_cast<std::size_t>(clipper.DisplayStart); i < static_cast<std::size_t>(clipper.DisplayEnd);
             ++i) {
            // Each kind has its own identity space, and each row its record's id in it.
            const bool in_library = i < film_start     ? hits.channels[i] < channels.size()
                                    : i < series_start ? hits.movies[i - film_start] < movies.size()
                                                       : hits.series[i - series_start] < series.size();
            // Skipping comes before the PushID calls, so the ID stack stays balanced.
            if (!in_library) continue;  // hits of an older library: drawn again once refreshed
            if (i < film_start) {
                const Channel& channel = channels[hits.channels[i]];
                ImGui::PushID("channel");
                push_record_id(channel.id);
                channel_result_row(channel, play_request, favorite_toggle, timer_request);
            } else if (i < series_start) {
                const Movie& movie = movies[hits.movies[i - film_start]];
                ImGui::PushID("movie");
                push_record_id(movie.id);
                movie_result_row(movie, play_request, download_request, favorite_toggle);
            } else {
                const Series& show = series[hits.series[i - series_start]];
                ImGui::PushID("series");
                push_record_id(show.id);
                series_result_row(show, favorite_toggle);
            }
            // Two pops for the two pushes made in whichever branch ran: the record id first, then
            // the kind.
            ImGui::PopID();
            ImGui::PopID();
        }
    }
}

void search_results(const SearchHits& hits, const std::vector<Channel>& channels, const std::vector<Movie>& movies,
                    const std::vector<Series>& series, std::optional<PlayRequest>& play_request,
                    std::optional<Favorite>& favorite_toggle, std::optional<std::uint64_t>& timer_request,
                    std::optional<DownloadRequest>& download_request) {
    if (hits.too_short) {
        grey_text("Type at least two letters.");
        return;
    }
    // A long name scrolls the list sideways rather than pushing its buttons out of reach; new
    // results start at its top left.
    toolkit::scroll_home_on_change("search_result_list", hits.searched, true, true);
    // The area carries the same name as in the call above; rename both together, or new results no
    // longer start at the top left.
    toolkit::fit_scroll_area("search_result_list", ImGui::GetContentRegionAvail().y, [&] {
        search_result_list(hits, channels, movies, series, play_request, favorite_toggle, timer_request,
                           download_request);
    }, false, 0.0f, true);
}

}  // namespace morvane
