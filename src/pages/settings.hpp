#pragma once
// The Settings page; it saves settings.json and replaces the live settings itself.
#include <cstdint>
#include <string>

#include "app/app.hpp"

namespace morvane {

void settings_page(RecorderShared& shared, Settings& settings_form, std::string& settings_message);

// Inside an open drop-down: 30 to 480 minutes in steps of 30; a click sets the minutes.
void duration_choices(std::uint32_t& minutes);

}  // namespace morvane
