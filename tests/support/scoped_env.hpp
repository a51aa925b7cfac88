#pragma once
// Environment variables under a test's control: set, unset or only kept, and put back as they were
// when the object goes. TZ changes take effect at once (tzset), both ways.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane::test {

namespace detail {

inline std::map<std::string, std::string, std::less<>> environment_now() {
    std::map<std::string, std::string, std::less<>> out;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string_view::npos) out.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return out;
}

// Taken while the program starts, before any test runs.
inline const std::map<std::string, std::string, std::less<>> start_environment = environment_now();

}  // namespace detail

// A variable as the process found it at start. A test that needs the real value (the system's
// PATH, say) reads it here: the live one may still hold what an earlier test left for a thread
// that outlives it.
inline std::optional<std::string> environment_at_start(std::string_view name) {
    const auto it = detail::start_environment.find(name);
    if (it == detail::start_environment.end()) return std::nullopt;
    return it->second;
}

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
            if (it->first == "TZ") tzset();
        }
    }

    // Sets the variable, or with nullptr unsets it.
    void set(const std::string& name, const char* value) {
        keep(name);
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
        if (name == "TZ") tzset();
    }
    // Leaves the variable as it is now, but puts this value back at the end whatever the test does.
    void keep(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    // Puts nothing back at the end: for a thread that outlives the test and reads the
    // environment until the process exits (a change under it would be a data race).
    void release() { saved_.clear(); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// TZ set for the life of the object.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) { env_.set("TZ", zone); }

private:
    ScopedEnv env_;
};

}  // namespace morvane::test
