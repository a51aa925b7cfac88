#pragma once
// A local wall-clock date and time without zone: whole seconds since 1970-01-01T00:00:00 and the
// nanoseconds into that second, kept apart so that a fraction of nine digits from a file survives
// while the years still reach far beyond any timer (about 292 billion either way).
#include <chrono>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace morvane {

class LocalDateTime {
public:
    using Seconds = std::chrono::local_seconds;

    constexpr LocalDateTime() = default;
    // From any local time point of integer ticks (local_days, local_seconds, ...), implicitly as
    // between chrono's own time points.
    template <class Rep, class Period>
        requires std::is_integral_v<Rep>
    constexpr LocalDateTime(std::chrono::local_time<std::chrono::duration<Rep, Period>> t)
        : LocalDateTime(std::chrono::floor<std::chrono::seconds>(t),
                        std::chrono::duration_cast<std::chrono::nanoseconds>(
                            t - std::chrono::floor<std::chrono::seconds>(t))) {}
    // `subsecond` from 0 up to, not including, one second.
    constexpr LocalDateTime(Seconds whole, std::chrono::nanoseconds subsecond) : whole_(whole), sub_(subsecond) {}

    constexpr Seconds whole_seconds() const { return whole_; }
    constexpr std::chrono::nanoseconds subsecond() const { return sub_; }
    constexpr std::chrono::local_days day() const { return std::chrono::floor<std::chrono::days>(whole_); }

    static constexpr LocalDateTime min() { return {Seconds::min(), std::chrono::nanoseconds{0}}; }
    static constexpr LocalDateTime max() { return {Seconds::max(), std::chrono::nanoseconds{999'999'999}}; }

    // Plain additions, as chrono's: the caller keeps them inside the range.
    template <class Rep, class Period>
    constexpr LocalDateTime& operator+=(std::chrono::duration<Rep, Period> d) {
        const auto whole = std::chrono::floor<std::chrono::seconds>(d);
        whole_ += whole;
        sub_ += std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
        if (sub_ >= std::chrono::seconds{1}) {
            sub_ -= std::chrono::seconds{1};
            whole_ += std::chrono::seconds{1};
        }
        return *this;
    }
    template <class Rep, class Period>
    constexpr LocalDateTime& operator-=(std::chrono::duration<Rep, Period> d) {
        return *this += -d;
    }
    template <class Rep, class Period>
    friend constexpr LocalDateTime operator+(LocalDateTime t, std::chrono::duration<Rep, Period> d) {
        return t += d;
    }
    template <class Rep, class Period>
    friend constexpr LocalDateTime operator-(LocalDateTime t, std::chrono::duration<Rep, Period> d) {
        return t -= d;
    }

    friend constexpr bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
    friend constexpr auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;

private:
    Seconds whole_{};
    std::chrono::nanoseconds sub_{};
};

// The whole seconds from `from` to `to`, rounded down; held at the ends of the 64-bit range.
constexpr std::int64_t seconds_between(LocalDateTime from, LocalDateTime to) {
    std::int64_t s = 0;
    if (__builtin_sub_overflow(to.whole_seconds().time_since_epoch().count(),
                               from.whole_seconds().time_since_epoch().count(), &s)) {
        return to < from ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    if (to.subsecond() < from.subsecond() && s != std::numeric_limits<std::int64_t>::min()) --s;
    return s;
}

}  // namespace morvane
