#include "pages/live_tv.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

#include "common/unicode.hpp"

namespace morvane {

void live_tv_page(float, App&, std::size_t, std::size_t, const std::vector<std::uint64_t>&, std::optional<PlayRequest>&) {}

bool channel_matches_filter(const Channel& channel, const CategoryFilter& filter, const std::string& lowered_search) {
    if (filter.choice &&
        (channel.provider_id != filter.choice->provider_id || channel.category_id != filter.choice->category_id)) {
        return false;
    }
    return lowered_search.empty() || to_lower(channel.name).find(lowered_search) != std::string::npos;
}

}  // namespace morvane
