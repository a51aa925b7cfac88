#pragma once
// Test helpers for the data-file tests: a chosen time zone, and date-times written as text.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/local_time.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

// Sets TZ for the life of the object and puts the previous value back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> old_;
};

// Sets (or, with nullptr, unsets) environment variables and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A fresh folder of its own for one test, with the data folder, home and XDG folders inside it.
class DataFolderTest {
public:
    DataFolderTest() : root_(folder_.path()) {
        std::filesystem::create_directories(root_ / "home");
        env_.set("MORVANE_DATA_DIR", (root_ / "data").c_str());
        env_.set("HOME", (root_ / "home").c_str());
        env_.set("XDG_CONFIG_HOME", (root_ / "home" / ".config").c_str());
        env_.set("XDG_DATA_HOME", (root_ / "home" / ".local" / "share").c_str());
    }
    DataFolderTest(const DataFolderTest&) = delete;
    DataFolderTest& operator=(const DataFolderTest&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    ScopedEnv& env() { return env_; }

    void write(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::optional<std::string> read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempFolder folder_{"morvane-files"};
    std::filesystem::path root_;
    ScopedEnv env_;
};

// A date-time the test spells out; a typo in the test fails loudly.
inline LocalDateTime ldt(const char* text) {
    const auto t = parse_local_date_time(text);
    if (!t) throw std::invalid_argument(text);
    return *t;
}

// Central European time as a POSIX rule, so the test needs no zone database.
inline constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

}  // namespace morvane::test
