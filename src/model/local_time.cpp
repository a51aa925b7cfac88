#include "model/local_time.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

#include "common/calendar_names.hpp"
#include "common/unicode.hpp"
#include "platform/local_zone.hpp"

namespace morvane {
namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;
// Beyond the years LocalDateTime can hold (about 292 billion), so reading a year never overflows.
constexpr std::int64_t kYearReadLimit = 1'000'000'000'000;

// Days since 1970-01-01 of a proleptic Gregorian date (year 0 is 1 BC). std::chrono::year stops at
// ±32767, short of what LocalDateTime holds, hence plain integers here.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

bool is_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// A date-time's whole seconds split into days since the epoch and seconds into that day.
struct Split {
    std::int64_t days;
    std::int64_t seconds_of_day;
};

Split split(LocalDateTime t) {
    const std::int64_t count = t.whole_seconds().time_since_epoch().count();
    std::int64_t days = count / kSecondsPerDay;
    std::int64_t rem = count % kSecondsPerDay;
    if (rem < 0) {
        rem += kSecondsPerDay;
        days -= 1;
    }
    return {days, rem};
}

// Days, seconds of the day and nanoseconds back into a LocalDateTime; nothing when it cannot hold them.
std::optional<LocalDateTime> join(std::int64_t days, std::int64_t seconds_of_day, std::int64_t nanos = 0) {
    // Before the epoch, count from the end of the day so the first day of the range fits too.
    if (days < 0) {
        days += 1;
        seconds_of_day -= kSecondsPerDay;
    }
    std::int64_t count = 0;
    if (__builtin_mul_overflow(days, kSecondsPerDay, &count)) return std::nullopt;
    if (__builtin_add_overflow(count, seconds_of_day, &count)) return std::nullopt;
    return LocalDateTime{LocalDateTime::Seconds{std::chrono::seconds{count}}, std::chrono::nanoseconds{nanos}};
}

// Whether the C library's broken-down time (an int year from 1900) can hold the date-time.
bool fits_tm(std::int64_t year) {
    return year - 1900 >= std::numeric_limits<int>::min() && year - 1900 <= std::numeric_limits<int>::max();
}

// The fields of the C library's broken-down time; a year it cannot hold is held at its ends.
std::tm fields_of(LocalDateTime t) {
    const Split s = split(t);
    const Civil c = civil_from_days(s.days);
    const std::int64_t secs = s.seconds_of_day;
    std::tm out{};
    out.tm_year = static_cast<int>(std::clamp<std::int64_t>(c.year - 1900, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max()));
    out.tm_mon = static_cast<int>(c.month) - 1;
    out.tm_mday = static_cast<int>(c.day);
    out.tm_hour = static_cast<int>(secs / 3600);
    out.tm_min = static_cast<int>(secs / 60 % 60);
    out.tm_sec = static_cast<int>(secs % 60);
    out.tm_wday = static_cast<int>(std::chrono::weekday{std::chrono::sys_days{std::chrono::days{s.days}}}.c_encoding());
    out.tm_yday = static_cast<int>(s.days - days_from_civil(c.year, 1, 1));
    out.tm_isdst = -1;
    return out;
}

// The far end of the range on the side of `negative`: what a time beyond the range comes to.
LocalDateTime saturated(bool negative) { return negative ? LocalDateTime::min() : LocalDateTime::max(); }

LocalDateTime from_fields(const std::tm& f) {
    const std::int64_t days = days_from_civil(std::int64_t{f.tm_year} + 1900, static_cast<unsigned>(f.tm_mon + 1),
                                              static_cast<unsigned>(f.tm_mday));
    const std::int64_t secs = std::int64_t{f.tm_hour} * 3600 + f.tm_min * 60 + f.tm_sec;
    return join(days, secs).value_or(saturated(days < 0));
}

// --- reading ------------------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(std::string_view s) : s_(s) {}

    void skip_space() {
        // trim() knows Unicode White_Space; what it leaves starts after the leading run.
        const std::string_view rest = s_.substr(i_);
        const std::string_view kept = trim(rest);
        i_ += kept.empty() ? rest.size() : static_cast<std::size_t>(kept.data() - rest.data());
    }
    bool at_end() const { return i_ == s_.size(); }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++i_;
        return true;
    }
    bool take_after_space(char c) {
        skip_space();
        return take(c);
    }
    bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }

    // From one to max_digits digits.
    std::optional<unsigned> number(unsigned max_digits) {
        skip_space();
        unsigned value = 0;
        unsigned n = 0;
        while (n < max_digits && digit()) {
            value = value * 10 + static_cast<unsigned>(s_[i_++] - '0');
            ++n;
        }
        if (n == 0) return std::nullopt;
        return value;
    }

    // One to four digits, or a sign and any number of digits.
    std::optional<std::int64_t> year() {
        skip_space();
        const bool negative = peek('-');
        if (!negative && !peek('+')) {
            auto v = number(4);
            if (!v) return std::nullopt;
            return std::int64_t{*v};
        }
        ++i_;
        if (!digit()) return std::nullopt;
        std::int64_t value = 0;
        while (digit()) {
            value = value * 10 + (s_[i_++] - '0');
            if (value > kYearReadLimit) return std::nullopt;
        }
        return negative ? -value : value;
    }

    // The digits of a fraction as nanoseconds: at least one digit, those after the ninth dropped.
    std::optional<std::int64_t> fraction_nanos() {
        if (!digit()) return std::nullopt;
        std::int64_t value = 0;
        int n = 0;
        while (digit()) {
            if (n < 9) value = value * 10 + (s_[i_] - '0');
            ++n;
            ++i_;
        }
        for (; n < 9; ++n) value *= 10;
        return value;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace

std::string format_local_date_time(LocalDateTime t) {
    const Split s = split(t);
    const Civil c = civil_from_days(s.days);
    const std::int64_t secs = s.seconds_of_day;
    const std::int64_t nanos = t.subsecond().count();
    char buf[64];
    int n = 0;
    if (c.year >= 0 && c.year <= 9999) {
        n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
    } else {
        n = std::snprintf(buf, sizeof buf, "%c%04lld", c.year < 0 ? '-' : '+',
                          static_cast<long long>(c.year < 0 ? -c.year : c.year));
    }
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "-%02u-%02uT%02lld:%02lld:%02lld", c.month,
                       c.day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                       static_cast<long long>(secs % 60));
    if (nanos != 0) {
        // As few digits as say it exactly: milliseconds, microseconds, else nanoseconds.
        const auto left = sizeof buf - static_cast<std::size_t>(n);
        if (nanos % 1'000'000 == 0) {
            n += std::snprintf(buf + n, left, ".%03lld", static_cast<long long>(nanos / 1'000'000));
        } else if (nanos % 1000 == 0) {
            n += std::snprintf(buf + n, left, ".%06lld", static_cast<long long>(nanos / 1000));
        } else {
            n += std::snprintf(buf + n, left, ".%09lld", static_cast<long long>(nanos));
        }
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

std::optional<LocalDateTime> parse_local_date_time(std::string_view text) {
    Reader r(text);
    const auto year = r.year();
    if (!year || !r.take_after_space('-')) return std::nullopt;
    const auto month = r.number(2);
    if (!month || !r.take_after_space('-')) return std::nullopt;
    const auto day = r.number(2);
    if (!day || !r.take_after_space('T')) return std::nullopt;
    const auto hour = r.number(2);
    if (!hour || !r.take_after_space(':')) return std::nullopt;
    const auto minute = r.number(2);
    if (!minute || !r.take_after_space(':')) return std::nullopt;
    const auto second = r.number(2);
    if (!second) return std::nullopt;
    std::int64_t nanos = 0;
    if (r.take('.')) {
        const auto f = r.fraction_nanos();
        if (!f) return std::nullopt;
        nanos = *f;
    }
    r.skip_space();
    if (!r.at_end()) return std::nullopt;

    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const std::int64_t secs = std::int64_t{*hour} * 3600 + *minute * 60 + *second;
    return join(days_from_civil(*year, *month, *day), secs, nanos);
}

LocalDateTime local_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    // Never near the range's end.
    return local_from_unix(whole.count()) + std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
}

LocalDateTime local_from_unix(std::int64_t unix_seconds) {
    if (const auto f = local_fields_of_unix(unix_seconds)) return from_fields(*f);
    // Out of the C library's reach: the wall clock of UTC is the best that is left.
    return LocalDateTime{LocalDateTime::Seconds{std::chrono::seconds{unix_seconds}}, std::chrono::nanoseconds{0}};
}

std::int64_t unix_from_local(LocalDateTime t) {
    if (fits_tm(civil_from_days(split(t).days).year)) {
        if (const auto u = unix_of_local_fields(fields_of(t))) return *u;
    }
    return t.whole_seconds().time_since_epoch().count();
}

namespace {

// The names that strftime takes from the C library's locale, written in English here so that the
// texts stay English whatever locale the process runs in; strftime is left only the numbers.
std::string with_english_names(std::string_view pattern, const std::tm& f) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        const char c = pattern[i + 1];
        const std::string_view day = kDayNames[(f.tm_wday % 7 + 7) % 7];
        const std::string_view month = kMonthNames[(f.tm_mon % 12 + 12) % 12];
        switch (c) {
            case 'A': out += day; break;
            case 'a': out += day.substr(0, 3); break;
            case 'B': out += month; break;
            case 'b':
            case 'h': out += month.substr(0, 3); break;
            case 'p': out += f.tm_hour < 12 ? "AM" : "PM"; break;
            case 'P': out += f.tm_hour < 12 ? "am" : "pm"; break;
            default:
                // Anything else, "%%" included, is strftime's: copy the directive whole.
                out += '%';
                out += c;
                break;
        }
        ++i;
    }
    return out;
}

}  // namespace

std::string format_local(LocalDateTime t, std::string_view pattern) {
    if (pattern.empty()) return {};
    const std::tm f = fields_of(t);
    const std::string fmt = with_english_names(pattern, f);
    std::string out(64 + fmt.size() * 4, '\0');
    // strftime gives 0 both for "does not fit" and for an empty result; stop growing at some point.
    for (int tries = 0; tries < 4; ++tries) {
        const std::size_t n = std::strftime(out.data(), out.size(), fmt.c_str(), &f);
        if (n > 0) {
            out.resize(n);
            return out;
        }
        out.resize(out.size() * 4);
    }
    return {};
}

}  // namespace morvane
