#include "pages/dashboard.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

namespace morvane {

void dashboard_stat_cards(float, const std::array<std::pair<std::string_view, std::size_t>, 4>&, float) {}

void dashboard_quick_actions(Page&) {}

void dashboard_channel_lists(float, const std::vector<Channel>&, std::optional<PlayRequest>&, std::optional<std::uint64_t>&, App&) {}

void dashboard_upcoming_timers(const std::vector<std::string>&) {}

}  // namespace morvane
