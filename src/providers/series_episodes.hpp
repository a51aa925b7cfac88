#pragma once
// A series' episodes, loaded on demand from the server's get_series_info answer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/library.hpp"
#include "providers/job_result.hpp"
#include "providers/xtream_catalogue.hpp"

namespace morvane {

// Episodes walked by season key in byte order, each season's array in order; then sorted by
// season and episode number (stable). Any other shape of answer gives no episodes.
std::vector<Episode> episodes_from_answer(simdjson::dom::element answer, const XtreamAccount& account);

// The EpisodesLoaded message for the series with library id `series_id`; run on its own thread.
JobResult load_series_episodes(const Provider& provider, const std::string& series_external_id,
                               std::uint64_t series_id);

}  // namespace morvane
