#pragma once
// A date-picker button: it shows the date as "%Y-%m-%d" followed by a calendar symbol and opens a
// calendar popup (month and year stepping, a Monday-first grid of days) in which a click on a day
// chooses it. ImGui has no such widget.
#include <chrono>

namespace morvane::toolkit {

// `id` must be unique in the current ImGui window. True in the frame a day was chosen; `date`
// then holds it. A date that is not valid shows as it is and opens the calendar on today's month.
bool date_picker_button(const char* id, std::chrono::year_month_day& date);

}  // namespace morvane::toolkit
