#pragma once
// The Search page: the Find box and the hits over the whole library's channels, films and series,
// each row with its actions. The search itself is a plain function over the cached lowered names;
// the page router keeps its result until the text or the library changes. UI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"

namespace morvane {

inline constexpr std::size_t kSearchHitLimit = 200;  // per kind

// The "Find:" row.
void search_box(std::string& search_text);

// Unicode scalar values in a UTF-8 text (a stray byte counts as one).
std::size_t character_count(std::string_view utf8);

// The positions of the channels, films and series whose lowered name holds the lowered text, in
// library order, at most 200 of each; nothing searched (too_short) below two characters. The text
// is not trimmed.
SearchHits find_search_hits(const std::string& lowered_search, const LoweredNames& names);

// The framed result area: the two-letter notice, or the hits in a scroll area.
void search_results(const SearchHits& hits, const std::vector<Channel>& channels, const std::vector<Movie>& movies,
                    const std::vector<Series>& series, std::optional<PlayRequest>& play_request,
                    std::optional<Favorite>& favorite_toggle, std::optional<std::uint64_t>& timer_request,
                    std::optional<DownloadRequest>& download_request);
// The rows of the three kinds one after another ("Nothing found." without any); only those in
// view are laid out.
void search_result_list(const SearchHits& hits, const std::vector<Channel>& channels,
                        const std::vector<Movie>& movies, const std::vector<Series>& series,
                        std::optional<PlayRequest>& play_request, std::optional<Favorite>& favorite_toggle,
                        std::optional<std::uint64_t>& timer_request, std::optional<DownloadRequest>& download_request);

void channel_result_row(const Channel& channel, std::optional<PlayRequest>& play_request,
                        std::optional<Favorite>& favorite_toggle, std::optional<std::uint64_t>& timer_request);
void movie_result_row(const Movie& movie, std::optional<PlayRequest>& play_request,
                      std::optional<DownloadRequest>& download_request, std::optional<Favorite>& favorite_toggle);
void series_result_row(const Series& series, std::optional<Favorite>& favorite_toggle);

}  // namespace morvane
