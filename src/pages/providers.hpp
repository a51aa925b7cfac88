#pragma once
// The Providers page: the add-provider form, the guide-only form, the provider list, the help links.
#include <optional>
#include <string>

#include "app/app.hpp"

namespace morvane {

// Test login, Import, Import guide and Refresh fill pending_job (disabled while busy).
void providers_page(App& app, bool busy, std::optional<PendingJob>& pending_job);

// "Free M3U List" and "Free EPG List" fill web_link.
void provider_help_links(std::optional<std::string>& web_link);

}  // namespace morvane
