#pragma once
// The background jobs of the Providers page. Each owns its input, is called once on a job thread and
// returns exactly one JobResult; nothing it does is seen by the program until that result is applied.
#include <cstdint>
#include <functional>
#include <string>

#include "model/library.hpp"
#include "providers/job_result.hpp"

namespace morvane {

using JobFn = std::function<JobResult()>;

// LoginTested with the account check's success or failure text.
JobFn test_login_job(Provider provider);

// Imported: an Xtream Codes catalogue import for kind Xtream, a playlist import for any other kind.
JobFn import_provider_job(Provider provider);

// GuideImported: fetches (300 s limit) and reads an XMLTV guide from an address or a file path.
JobFn import_guide_job(std::string address);

// EpisodesLoaded for the series with the given library id (declared in series_episodes.hpp too).
JobResult load_series_episodes(const Provider& provider, const std::string& series_external_id,
                               std::uint64_t series_id);

}  // namespace morvane
