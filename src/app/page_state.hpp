#pragma once
// The small records the App keeps for its pages and windows between frames.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/guide.hpp"
#include "providers/jobs.hpp"

namespace morvane {

// A page's category choice: nothing for "All", else a provider's category.
struct CategoryFilter {
    struct Choice {
        std::uint64_t provider_id = 0;
        std::string category_id;
        bool operator==(const Choice&) const = default;
    };
    std::optional<Choice> choice;
    bool operator==(const CategoryFilter&) const = default;
};

// The filter as a self-delimiting text (the category id carries its length), so that no filter and
// search text pair can give the key of another pair.
std::string category_filter_text(const CategoryFilter& filter);

// The add-provider form. `xtream` false: the kind "M3U playlist" is chosen.
struct ProviderForm {
    std::string name;
    std::string playlist;
    std::string server;
    std::string username;
    std::string password;
    std::string guide;
    std::string message;
    bool xtream = false;
};

struct Notification {
    std::string message;
    bool is_error = false;
    std::string title;
};

struct GuideSelection {
    std::uint64_t channel_id = 0;
    Programme programme;
};

enum class GuideAction { RecordProgramme = 1, TimerOptions = 2, PlayChannel = 3 };

struct GuideActionSlot {
    bool clicked = false;
    GuideAction action = GuideAction::PlayChannel;
};

// The Live TV rows (positions in the library's channels) and the key they were built for.
struct LiveListCache {
    std::string cache_key;
    std::vector<std::size_t> rows;
};

// Library channels per provider id, counted once per library change (the guide generation).
struct ProviderChannelCounts {
    std::uint64_t generation = 0;
    std::unordered_map<std::uint64_t, std::size_t> counts;
};

// The New timer form's channel picker: at most 300 positions in the library's channels, whether
// more channels matched, and the key they were built for.
struct ChannelPickerCache {
    std::string cache_key;
    std::vector<std::size_t> rows;
    bool more = false;
};

// A background job left by the Providers page: the busy text and the work.
struct PendingJob {
    std::string text;
    JobFn job;
};

}  // namespace morvane
