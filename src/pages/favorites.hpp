#pragma once
// The Favorites page: one row per favourite of any kind, with Play, Download (films) and Remove,
// which fill the page's request slots. UI thread.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "toolkit/controls.hpp"

namespace morvane {

// Play, Download and Remove (by position in the list drawn) fill the slots.
void favorites_page(const std::vector<Favorite>& favorites, std::optional<PlayRequest>& play_request,
                    std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal);
// The rows; only those in view are laid out.
void favorite_list(const std::vector<Favorite>& favorites, std::optional<PlayRequest>& play_request,
                   std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal);
void favorite_row(const Favorite& favorite, std::size_t position, std::optional<PlayRequest>& play_request,
                  std::optional<DownloadRequest>& download_request, std::optional<std::size_t>& favorite_removal);

// "Channel", "Movie", "Series", "Episode": the tag at the start of a favourite's or search hit's row.
std::string_view content_tag(ContentKind content);

// Which buttons a favourite's row shows besides " Remove ", which every row has.
struct FavoriteButtons {
    bool play = false;      // " ▶ Play ": it has a stream address
    bool download = false;  // " ⬇ Download ": a film with a stream address
    bool operator==(const FavoriteButtons&) const = default;
};
FavoriteButtons favorite_buttons(const Favorite& favorite);

// The height of one result row with the gap below it, for the lists that draw only the rows in view.
float button_row_pitch();
// A row's start: the grey tag centred in a 70 x 24 cell, then the name in the strong colour, on one
// line and short enough to leave the row's buttons in view.
void tagged_row_name(toolkit::CentredRow& row, std::string_view tag, std::string_view name);

}  // namespace morvane
