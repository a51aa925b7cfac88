/*
 * Turns the timer list into JSON text and back, and keeps it in a data file. The specialisations
 * tell the shared JSON code how enum values are named, how a date-time is written and which key
 * belongs to which member. Saving builds the whole text before handing it to the data-file code.
 * Both ways of reading, from text and from the file, end in with_next_id_raised.
 */
#include "model/timers_io.hpp"

#include <algorithm>

#include "model/data_files.hpp"
#include "model/json_read.hpp"
#include "model/json_write.hpp"
#include "model/local_time.hpp"

namespace morvane {

template <>
struct json::EnumNames<Repeat> {
    // Indexed by the number of the enum value, so the order must follow Repeat: Weekly is 3 and
    // takes names[3].
    static constexpr std::array<std::string_view, 4> names{"Once", "Daily", "Weekdays", "Weekly"};
};

template <>
struct json::EnumNames<TimerStatus> {
    static constexpr std::array<std::string_view, 5> names{"Scheduled", "Recording", "Done", "Missed", "Failed"};
};

// A timer's start is a JSON string in the local date-time form.
template <>
struct json::ValueWriter<LocalDateTime> {
    static void write(JsonWriter& w, const LocalDateTime& t) { w.string(format_local_date_time(t)); }
};

template <>
struct json::ValueReader<LocalDateTime> {
    // out is assigned only once both the text and the date in it are accepted; a failure leaves
    // the caller's value as it was.
    static bool read(JsonValue& v, LocalDateTime& out) {
        std::string_view text;
        if (!read_text(v, text)) return false;
        const auto t = parse_local_date_time(text);
        if (!t) return false;
        out = *t;
        return true;
    }
};

template <>
struct json::Record<Timer> {
    // The key in the file comes from the text here, not from the member's name, so a member can be
    // renamed without changing the format.
    static constexpr auto fields = std::tuple{
        json::field("id", &Timer::id),
        json::field("channel_id", &Timer::channel_id),
        json::field("channel_name", &Timer::channel_name),
        json::field("stream_url", &Timer::stream_url),
        json::field("title", &Timer::title),
        json::field("start", &Timer::start),
        json::field("minutes", &Timer::minutes),
        json::field("repeat", &Timer::repeat),
        json::field("pad_before", &Timer::pad_before),
        json::field("pad_after", &Timer::pad_after),
        json::field("enabled", &Timer::enabled),
        json::field("status", &Timer::status),
        json::field("message", &Timer::message),
        json::field("last_file", &Timer::last_file)};
};

template <>
struct json::Record<TimerList> {
    static constexpr auto fields =
        std::tuple{json::field("next_id", &TimerList::next_id), json::field("timers", &TimerList::timers)};
};

namespace {

constexpr std::string_view kTimersFile = "timers.json";

// A file whose next_id lags behind its own timers (edited by hand, or written by an older build)
// would otherwise hand out an id that is already taken.
TimerList with_next_id_raised(TimerList list) {
    // With timers 2 and 7, a next_id of 3 becomes 7, while 9 stays 9; an empty list changes
    // nothing.
    for (const Timer& t : list.timers) list.next_id = std::max(list.next_id, t.id);
    return list;
}

}  // namespace

namespace {

template <json::JsonEnum E>
std::string_view enum_name(E value) {
    const auto i = static_cast<std::size_t>(value);
    const auto& names = json::EnumNames<E>::names;
    // A number outside the table yields the first name instead of reading past the array: a Repeat
    // of 9 gives "Once".
    return i < names.size() ? names[i] : names[0];
}

}  // namespace

std::string_view repeat_name(Repeat repeat) { return enum_name(repeat); }

std::string_view timer_status_name(TimerStatus status) { return enum_name(status); }

std::string timers_to_json(const TimerList& timers) { return json::to_json(timers, json::Form::Indented); }

std::optional<TimerList> timers_from_json(std::string_view text) {
    auto list = json::parse_json_text<TimerList>(text);
    if (!list) return std::nullopt;
    return with_next_id_raised(std::move(*list));
}

Status save_timers(const TimerList& timers) { return save_data_file(kTimersFile, timers_to_json(timers)); }

TimerList load_timers() {
    json::Parser parser;
    // The parser may end with this call, because the returned list owns its strings.
    return load_timers(parser);
}

TimerList load_timers(simdjson::ondemand::parser& parser) {
    auto list = load_data_file<TimerList>(parser, kTimersFile);
    return list ? with_next_id_raised(std::move(*list)) : TimerList{};
}

}  // namespace morvane
