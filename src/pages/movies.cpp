#include "pages/movies.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/widgets.hpp"
#include "model/orders.hpp"
#include "pages/categories.hpp"
#include "pages/downloads.hpp"
#include "pages/list_parts.hpp"
#include "pages/settings.hpp"
#include "toolkit/controls.hpp"
#include "toolkit/item_label.hpp"
#include "toolkit/text.hpp"
#include "toolkit/text_fit.hpp"

namespace morvane {
namespace {

constexpr float kButtonWidth = 288.0f;
constexpr float kButtonHeight = 32.0f;

}  // namespace

void movies_page(float available_height, const std::vector<DownloadEntry>& downloads, const Library& library,
                 const LoweredNames& names, CategoryFilter& movie_filter, std::string& movie_search,
                 std::optional<std::uint64_t>& selected_movie, const std::string& lowered_search,
                 ListCache& movie_list_cache, std::optional<PlayRequest>& play_request,
                 std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle) {
    movie_category_column(available_height, library.categories, movie_filter);
    ImGui::SameLine();
    // Read after SameLine, so this is the width left over to the right of the category column.
    const float width = list_column_width(ImGui::GetContentRegionAvail().x, 340.0f, 300.0f);
    movie_list_column(width, available_height, library, names, movie_filter, movie_search, lowered_search,
                      movie_list_cache, selected_movie, play_request);
    ImGui::SameLine();
    // The selection is kept as an id and resolved again on each draw, so no pointer into the
    // library is held between frames.
    const Movie* movie = selected_movie ? movie_by_id(library, names, *selected_movie) : nullptr;
    column_frame("movie_details", 304.0f, available_height - 20.0f, [&] {
        movie_details(available_height, movie, library.favorites, downloads, play_request, download_request,
                      favorite_toggle);
    });
}

void movie_category_column(float available_height, const std::vector<Category>& categories,
                           CategoryFilter& movie_filter) {
    category_column("movie_categories", available_height, categories, ContentKind::Movie, movie_filter);
}

void movie_list_column(float width, float available_height, const Library& library, const LoweredNames& names,
                       const CategoryFilter& movie_filter, std::string& movie_search,
                       const std::string& lowered_search, ListCache& movie_list_cache,
                       std::optional<std::uint64_t>& selected_movie, std::optional<PlayRequest>& play_request) {
    refresh_list_cache(movie_list_cache, list_cache_key(names.generation, movie_filter, lowered_search), [&] {
        return movie_matches_filter(library.movies, names.movies, movie_filter, lowered_search);
    });
    const std::vector<std::size_t>& rows = movie_list_cache.rows;
    list_column(
        "movie_list", width, available_height, [&] { list_search_row("movie search box", movie_search); },
        [&](float list_width, float list_height) {
            virtual_list("movie_rows", list_width, list_height, rows.size(), kRowPitch,
                         list_filter_text(movie_filter, lowered_search), [&](std::size_t first, std::size_t end) {
                             movie_list_row(library.movies, rows, first, end, selected_movie, play_request);
                         });
        });
}

void list_search_row(const char* id, std::string& search) {
    toolkit::CentredRow row(ImGui::GetFrameHeight());
    row.next(toolkit::CentredRow::text_height());
    ImGui::TextUnformatted("Search:");
    row.next(ImGui::GetFrameHeight());
    // A narrow column (the Series list at its least) keeps the whole box in view.
    const float room = ImGui::GetContentRegionAvail().x;
    ImGui::SetNextItemWidth(std::clamp(room, 120.0f, kTextBoxWidth));
    ImGui::PushID(id);
    ImGui::InputText("##search", &search);
    ImGui::PopID();
    toolkit::label_last_item(id);
}

void movie_list_row(const std::vector<Movie>& movies, const std::vector<std::size_t>& rows, std::size_t first,
                    std::size_t end, std::optional<std::uint64_t>& selected_movie,
                    std::optional<PlayRequest>& play_request) {
    for (std::size_t i = first; i < end && i < rows.size(); ++i) {
        if (rows[i] >= movies.size()) {  // rows of a list that changed without a save
            // The empty item takes up a full row height, so the rows below keep their places in
            // the virtual list.
            ImGui::Dummy(ImVec2(0.0f, kRowHeight));
            continue;
        }
        const Movie& movie = movies[rows[i]];
        RecordId id(movie.id);
        bool double_clicked = false;
        // An empty selection equals no id, so no row is highlighted until one has been chosen.
        if (selectable_label(movie.title, selected_movie == movie.id, kRowHeight, &double_clicked)) {
            selected_movie = movie.id;
            // A double click also selects, because it is looked at only after the row has reported
            // a click.
            if (double_clicked) play_request = PlayRequest{movie.stream_url, movie.title};
        }
    }
}

void movie_details(float, const Movie* movie, const std::vector<Favorite>& favorites,
                   const std::vector<DownloadEntry>& downloads, std::optional<PlayRequest>& play_request,
                   std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle) {
    if (!movie) {
        grey_text("Select a movie");
        return;
    }
    details_heading(movie->title, movie->year, movie->genre, movie->rating, movie->plot);
    vertical_space(8.0f);
    if (action_button("▶  Play", kButtonWidth, kButtonHeight)) {
        play_request = PlayRequest{movie->stream_url, movie->title};
    }
    // The stream address is what ties a film to its downloads; the button is disabled while one
    // for that address is running.
    movie_download_button(!download_running_for(downloads, movie->stream_url), *movie, download_request);
    if (const DownloadEntry* newest = newest_download_for(downloads, movie->stream_url)) {
        download_row(*newest, kButtonWidth);
    }
    // Favourites are matched by provider, kind and external id, not by the film's library id. Both
    // labels send the same Favorite, so whoever takes the slot decides between adding and
    // removing.
    if (action_button(holds_favorite(favorites, movie->provider_id, ContentKind::Movie, movie->external_id) ? "★  Favorited" : "☆  Favorite", kButtonWidth,
                      kButtonHeight)) {
        favorite_toggle = favorite_of(*movie);
    }
}

void movie_download_button(bool enabled, const Movie& movie, std::optional<DownloadRequest>& download_request) {
    ImGui::BeginDisabled(!enabled);
    if (action_button("⬇  Download", kButtonWidth, kButtonHeight)) {
        download_request = DownloadRequest{movie.title, movie.stream_url};
    }
    ImGui::EndDisabled();
}

void details_heading(const std::string& title, const std::string& year, const std::string& genre,
                     const std::string& rating, const std::string& plot) {
    ImGui::PushTextWrapPos(0.0f);
    styled_label({title, toolkit::to_imgui(toolkit::kStrongText), 18.0f, toolkit::kTitleLines});
    grey_text(info_line(year, genre, rating));
    toolkit::bounded_text(plot, toolkit::kDescriptionLines);
    ImGui::PopTextWrapPos();
}

std::string info_line(const std::string& year, const std::string& genre, const std::string& rating) {
    std::string line;
    for (const std::string* part : {&year, &genre, &rating}) {
        if (part->empty()) continue;
        // The separator goes in only once the line has text, so an empty part leaves no stray dot.
        // "1999", "" and "7.5" give "1999  •  7.5"; three empty parts give an empty line.
        if (!line.empty()) line += "  •  ";
        line += *part;
    }
    return line;
}

}  // namespace morvane
