#pragma once
// The Xtream Codes catalogue import: the account check, the three category lists, the live, film
// and series lists turned into library records, and the provider's guide.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "model/library.hpp"
#include "providers/job_result.hpp"
#include "providers/xtream_json.hpp"

namespace morvane {

// What the stream addresses of one import are built from.
struct XtreamAccount {
    std::uint64_t provider_id = 0;
    std::string server;  // normalised
    std::string username;
    std::string password;
};

// One record per element of a list answer, in array order; an answer that is not an array gives
// none, an element that is not an object a record of defaults.
std::vector<Category> categories_from_answer(simdjson::dom::element answer, std::uint64_t provider_id,
                                             ContentKind content);
std::vector<Channel> channels_from_answer(simdjson::dom::element answer, const XtreamAccount& account);
std::vector<Movie> movies_from_answer(simdjson::dom::element answer, const XtreamAccount& account);
std::vector<Series> series_from_answer(simdjson::dom::element answer, std::uint64_t provider_id);

// The provider's epg_url when it is not blank, else the server's xmltv.php address.
std::string xtream_guide_url(const Provider& provider, std::string_view normalised_server);

// The whole import. Fails with the account check's text, or with the error of a list that could
// not be had; a guide that cannot be loaded only adds " (guide not loaded: {})" to the summary.
Result<ImportResult> refresh_xtream_provider(Provider provider);

}  // namespace morvane
