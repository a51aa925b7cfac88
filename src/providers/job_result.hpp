#pragma once
// The one message a background job sends back to the UI thread, and what it carries.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/result.hpp"
#include "model/guide.hpp"
#include "model/library.hpp"

namespace morvane {

struct Episode {
    std::string title;
    std::string plot;
    std::string url;
    std::int32_t season = 0;
    std::int32_t episode = 0;
    bool operator==(const Episode&) const = default;
};

struct ImportResult {
    Provider provider;
    std::vector<Category> categories;
    std::vector<Channel> channels;
    std::vector<Movie> movies;
    std::vector<Series> series;
    std::string summary;
    std::optional<Guide> guide;
};

namespace job {
struct Imported {
    Result<ImportResult> result;
};
struct LoginTested {
    Result<std::string> result;  // the success text, or the failure text as the error
};
struct GuideImported {
    Result<Guide> result;
};
struct EpisodesLoaded {
    std::uint64_t series_id = 0;
    Result<std::vector<Episode>> result;
};
}  // namespace job

using JobResult = std::variant<job::Imported, job::LoginTested, job::GuideImported, job::EpisodesLoaded>;

}  // namespace morvane
