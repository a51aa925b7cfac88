#include "pages/search.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void search_box(std::string&) {}

void search_results(const std::string&, const std::vector<Channel>&, const std::vector<Movie>&, const std::vector<Series>&, std::optional<PlayRequest>&, std::optional<Favorite>&, std::optional<std::uint64_t>&, std::optional<DownloadRequest>&) {}

}  // namespace morvane
