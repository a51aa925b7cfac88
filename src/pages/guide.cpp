#include "pages/guide.hpp"
// Until the page's controls are built its body draws nothing and leaves every slot empty.

#include "common/unicode.hpp"

namespace morvane {

void guide_toolbar(const GuideIndex&, std::chrono::sys_seconds&, std::string&, std::int64_t) {}

void guide_empty_notice() {}

void guide_time_ruler(float, std::int64_t, float, std::chrono::sys_seconds, float) {}

void guide_rows(std::size_t, std::size_t, const std::vector<std::uint64_t>&, App&, float, float, const std::vector<std::uint64_t>&, std::chrono::sys_seconds, std::chrono::sys_seconds, float, std::int64_t, std::optional<GuideSelection>&) {}

void guide_programme_panel(float, const GuideSelection&, const Channel*, GuideActionSlot&) {}

bool guide_channel_matches_filter(const Channel& channel, const GuideIndex& guide_index, const std::string& lowered_find) {
    if (!guide_index.contains(channel.id)) return false;
    return lowered_find.empty() || to_lower(channel.name).find(lowered_find) != std::string::npos;
}

}  // namespace morvane
