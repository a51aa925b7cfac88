// What the Timers page decides, apart from drawing: the picker's rows, the form's texts, the lists'
// orders and looks, and the requests carried out on the shared state.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "app/name_cache.hpp"
#include "app/text_fill.hpp"
#include "common/unicode.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"
#include "pages/timers.hpp"
#include "recorder/recording.hpp"
#include "toolkit/controls.hpp"

namespace morvane {

namespace chr = std::chrono;

// Positions in `rows` are indexes into `lowered_names`, so the caller must pair them with the
// channel list those names were built from.
ChannelPickerRows timer_picker_rows(const std::vector<std::string>& lowered_names, std::string_view lowered_search) {
    ChannelPickerRows picker;
    picker.no_channels = lowered_names.empty();
    for (std::size_t i = 0; i < lowered_names.size(); ++i) {
        if (!lowered_contains(lowered_names[i], lowered_search)) continue;
        // The cap is tested only after a match, so exactly 300 matches leave `more` false. The
        // 301st sets it and ends the scan without being stored.
        if (picker.rows.size() == kPickerRows) {
            picker.more = true;
            break;
        }
        picker.rows.push_back(i);
    }
    return picker;
}

const ChannelPickerCache& refresh_timer_picker(App& app) {
    // This must run first: the key below takes the generation it leaves in `app.names`, and the
    // scan reads the names it lowered.
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    const std::string lowered = to_lower(app.timer_form.channel_search);
    // The count guards against a list changed without a new generation: positions never outlive it.
    std::string key = fill("{}|{}|{}", app.names.generation, app.library.channels.size(), lowered);
    ChannelPickerCache& cache = app.timer_picker_cache;
    // The search stands last in the key, so a "|" typed into it cannot be confused with the
    // separators: generation 7, 1200 channels and "a|b" give "7|1200|a|b".
    if (key != cache.cache_key) {
        ChannelPickerRows picked = timer_picker_rows(app.names.channels, lowered);
        cache = ChannelPickerCache{std::move(key), std::move(picked.rows), picked.more};
    }
    return cache;
}

std::string two_digit_formatter(double value) {
    // NaN and negatives show as 00.
    const double clamped = value > 0.0 ? std::min(value, 4294967295.0) : 0.0;
    // The clamp keeps this cast defined, as a double beyond the integer's range would not be. 7.9
    // becomes 7 and then "07", while 123 keeps its three digits.
    const auto whole = static_cast<std::uint64_t>(std::trunc(clamped));
    std::string digits = std::to_string(whole);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return digits;
}

std::optional<std::string> timer_end_line(const TimerForm& form) {
    // The date is checked before the conversion below, because chrono would roll a date such as 31
    // February over into March instead of refusing it.
    if (form.hour >= 24 || form.minute >= 60 || !form.date.ok()) return std::nullopt;
    const LocalDateTime start =
        LocalDateTime(chr::local_days(form.date)) + chr::hours(form.hour) + chr::minutes(form.minute);
    // Minutes carry over midnight by themselves: 23:30 with a length of 90 ends at "01:00", shown
    // without its date. The early and late padding is not counted.
    const LocalDateTime end = start + chr::minutes(form.minutes);
    return fill("{} → ends {}", format_local(start, "%a %d %b %H:%M"), format_local(end, "%H:%M"));
}

std::string_view repeat_display_name(Repeat repeat) {
    switch (repeat) {
        case Repeat::Once:
            return "Once";
        case Repeat::Daily:
            return "Every day";
        case Repeat::Weekdays:
            return "Monday to Friday";
        case Repeat::Weekly:
            return "Every week";
    }
    return "Once";
}

StatusLook finished_status_look(TimerStatus status) {
    constexpr toolkit::Rgb red{229, 72, 72}, green{124, 211, 124}, amber{224, 176, 64};
    switch (status) {
        // Timers being recorded reach this function too, since finished_timers leaves out only the
        // Scheduled ones.
        case TimerStatus::Recording:
            return {"Recording", red};
        case TimerStatus::Done:
            return {"Done", green};
        case TimerStatus::Missed:
            return {"Missed", amber};
        case TimerStatus::Failed:
            return {"Failed", red};
        case TimerStatus::Scheduled:
            break;
    }
    return {"Scheduled", toolkit::kGreyText};  // never listed as finished
}

// The pointers refer to elements of `timers`, so that vector must outlive them and must not be
// changed while they are in use. The same holds for finished_timers.
std::vector<const Timer*> scheduled_timers(const std::vector<Timer>& timers) {
    std::vector<const Timer*> scheduled;
    for (const Timer& t : timers) {
        if (t.status == TimerStatus::Scheduled) scheduled.push_back(&t);
    }
    sort_timer_refs(scheduled);
    return scheduled;
}

std::vector<const Timer*> finished_timers(const std::vector<Timer>& timers) {
    std::vector<const Timer*> finished;
    for (auto it = timers.rbegin(); it != timers.rend(); ++it) {
        // Dereferencing the reverse iterator gives the stored element itself, so its address stays
        // good after the loop.
        if (it->status != TimerStatus::Scheduled) finished.push_back(&*it);
    }
    return finished;
}

std::string recording_display_name(const std::string& channel_name, const std::string& title) {
    return title.empty() ? channel_name : fill("{} – {}", channel_name, title);
}

TimerListsView timer_lists_view(RecorderShared& shared) {
    TimerListsView view;
    std::lock_guard lock(shared.mutex);
    view.recordings.reserve(shared.recordings.size());
    for (const ActiveRecording& r : shared.recordings) {
        view.recordings.push_back({r.channel_id, r.channel_name, r.title, r.path, r.start, r.planned_end});
    }
    // Whole timers are copied, so the view can be read after the lock is released. It may be out
    // of date by the time a request is carried out, which is why requests carry ids and not
    // positions.
    view.timers = shared.timers.timers;
    return view;
}

TimerListOutcome carry_out_timer_requests(RecorderShared& shared, const TimerListRequests& requests) {
    TimerListOutcome outcome;
    std::lock_guard lock(shared.mutex);
    const auto save = [&] {
        // The change stays in memory either way; the next successful write carries it.
        if (Status saved = save_timers(shared.timers); !saved) outcome.status = fill("Could not save: {}", saved.error());
    };
    auto& timers = shared.timers.timers;
    // Recordings are stopped by channel id, whereas the requests below use timer ids. The timer
    // list is not touched here, so nothing is saved.
    if (requests.stop) stop_channel_recording(shared.recordings, *requests.stop);
    if (requests.toggle) {
        const auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.id == *requests.toggle; });
        // A timer that has left the list since the view was copied is simply not found, and no
        // other entry is switched in its place.
        if (found != timers.end()) found->enabled = !found->enabled;
        save();
    }
    if (requests.remove) {
        std::erase_if(timers, [&](const Timer& t) { return t.id == *requests.remove; });
        save();
    }
    if (requests.clear_finished) {
        // Done, Missed and Failed timers go. A Recording one stays although the finished list
        // shows it, because its recording is still under way.
        std::erase_if(timers, [](const Timer& t) {
            return t.status != TimerStatus::Scheduled && t.status != TimerStatus::Recording;
        });
        save();
    }
    // The setting is read while the lock is held, but only the path is worked out; opening the
    // folder is left to the caller.
    if (requests.open_folder) outcome.folder = recordings_folder_to_open(shared.settings.recording_folder);
    return outcome;
}

std::string recordings_folder_to_open(const std::string& stored) {
    // Recordings go to the default folder when the setting is blank, so that is the one to show.
    return is_blank(stored) ? default_settings().recording_folder : stored;
}

}  // namespace morvane
