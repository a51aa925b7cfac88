#pragma once
// The TV Guide's panel for the selected programme: its details and the Record, Timer options and
// Play buttons, which report a GuideAction for the page router to carry out. UI thread.
#include <cstdint>
#include <string>

#include "app/app.hpp"

namespace morvane {

// Inside the panel's frame: the details and the actions, 120 high (the panel height less 30).
void guide_programme_panel(float panel_height, const GuideSelection& selection, const Channel* channel,
                           GuideActionSlot& guide_action);
// The two columns side by side, top-aligned.
void guide_programme_columns(const Programme& programme, const Channel* channel, GuideActionSlot& guide_action,
                             float height);
// Title, detail line and description.
void guide_programme_details(const Programme& programme, const Channel* channel);
// Record and Timer options while the programme has not ended (by the clock), then Play.
void guide_programme_actions(std::int64_t stop, GuideActionSlot& guide_action);

// "{}  •  {} – {}{}": the channel's name (empty without a channel), the start as
// "%a %b %-d, %H:%M", the stop as "%H:%M", and "  •  {}" with the subtitle when there is one.
std::string guide_programme_detail_line(const Programme& programme, const Channel* channel);

}  // namespace morvane
