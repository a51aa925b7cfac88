/*
 * Every date result is a whole-second shift made by add_saturating, so a result too far off stops
 * at an end of the range instead of wrapping. The edges of a run build on each other:
 * timer_window_end starts from timer_end and adds the padding. Nothing here reads the clock or
 * changes the timer it is given.
 */
#include "model/timer_rules.hpp"

#include <chrono>

#include "common/unicode.hpp"

namespace morvane {
namespace {

using std::chrono::days;
using std::chrono::minutes;
using std::chrono::seconds;

// t + d, held at the ends of the range instead of overflowing.
LocalDateTime add_saturating(LocalDateTime t, seconds d) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(t.whole_seconds().time_since_epoch().count(), d.count(), &out)) {
        // The sum overflowed, and the sign of d tells at which end.
        return d.count() < 0 ? LocalDateTime::min() : LocalDateTime::max();
    }
    return LocalDateTime{LocalDateTime::Seconds{seconds{out}}, t.subsecond()};
}

bool is_weekend(LocalDateTime t) {
    const std::chrono::weekday wd{t.day()};
    return wd == std::chrono::Saturday || wd == std::chrono::Sunday;
}

}  // namespace

std::optional<LocalDateTime> next_occurrence(Repeat repeat, LocalDateTime start) {
    switch (repeat) {
        case Repeat::Once:
            return std::nullopt;
        case Repeat::Daily:
            return add_saturating(start, days{1});
        case Repeat::Weekdays: {
            // A Friday start gives Saturday, and two more steps reach Monday; a Saturday start
            // needs one step after Sunday.
            LocalDateTime next = add_saturating(start, days{1});
            // At most Saturday and Sunday to pass; the bound also ends the loop at the range's end.
            for (int i = 0; i < 2 && is_weekend(next); ++i) next = add_saturating(next, days{1});
            return next;
        }
        case Repeat::Weekly:
            return add_saturating(start, days{7});
    }
    return std::nullopt;
}

LocalDateTime timer_window_start(const Timer& timer) {
    // The unsigned padding becomes a signed duration before the minus, so 5 gives -5 minutes and
    // not a huge wrapped number.
    return add_saturating(timer.start, -minutes{timer.pad_before});
}

LocalDateTime timer_end(const Timer& timer) { return add_saturating(timer.start, minutes{timer.minutes}); }

LocalDateTime timer_window_end(const Timer& timer) {
    return add_saturating(timer_end(timer), minutes{timer.pad_after});
}

std::string timer_display_name(const Timer& timer) {
    return is_blank(timer.title) ? timer.channel_name : timer.channel_name + " \u2013 " + timer.title;
}

}  // namespace morvane
