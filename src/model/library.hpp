/*
 * Plain value records for providers and their content, all owned by one Library. They hold numeric
 * and text ids instead of pointers, so the lists can be sorted or can reallocate without leaving
 * dangling references. Providers, channels, movies and series share the counter next_id for their
 * numeric ids.
 */
#pragma once
// The library records: the body of library.json and everything in it.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

// A UTC instant with the precision last_sync is written in.
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The values index the name lists in library_json.hpp, so a change of order or a new kind here
// needs the same change there.
enum class ProviderKind { Xtream, Stalker, M3u };
enum class ContentKind { Live, Movie, Series, Episode };

struct Provider {
    std::uint64_t id = 0;
    std::string name;
    ProviderKind kind = ProviderKind::Xtream;
    std::string base_url;
    std::string username;
    std::string password;  // plain, in memory only: never written, never read from a file
    // Recomputed from password by save_library and turned back into it by load_library, so a value
    // set only here is replaced at the next save.
    std::string password_enc;
    std::string playlist_url;
    std::string epg_url;
    bool enabled = false;
    std::optional<UtcTime> last_sync;
    // Compares the plain password too, so a provider with a password differs from its copy read
    // back by read_library_json, where password is empty.
    bool operator==(const Provider&) const = default;
};

// Has no numeric id of its own and so takes no part in next_id.
struct Category {
    std::uint64_t provider_id = 0;
    std::string external_id;
    std::string name;
    ContentKind content = ContentKind::Live;
    bool operator==(const Category&) const = default;
};

struct Channel {
    std::uint64_t id = 0;
    std::uint64_t provider_id = 0;
    std::string external_id;
    std::string name;
    std::string logo_url;
    std::string stream_url;
    std::string category_id;
    // Empty is distinct from 0: it is written as null.
    std::optional<std::int32_t> number;
    bool has_catchup = false;
    std::string epg_id;
    bool operator==(const Channel&) const = default;
};

struct Movie {
    std::uint64_t id = 0;
    std::uint64_t provider_id = 0;
    std::string external_id;
    std::string category_id;
    std::string title;
    std::string plot;
    std::string poster_url;
    std::string genre;
    std::string year;
    std::string rating;
    std::string stream_url;
    bool operator==(const Movie&) const = default;
};

struct Series {
    std::uint64_t id = 0;
    std::uint64_t provider_id = 0;
    std::string external_id;
    std::string category_id;
    std::string title;
    std::string plot;
    std::string poster_url;
    std::string genre;
    std::string year;
    std::string rating;
    bool operator==(const Series&) const = default;
};

// Points at its item by provider, kind and external id, and carries its own title and stream_url,
// so it can be shown without looking the item up.
struct Favorite {
    std::uint64_t provider_id = 0;
    ContentKind content = ContentKind::Live;
    std::string content_id;  // the item's external id
    std::string title;
    std::string stream_url;
    bool operator==(const Favorite&) const = default;
};

struct Library {
    // If 5 is stored but a channel has id 9, loading raises this to 9.
    std::uint64_t next_id = 0;  // the last id handed out
    std::vector<Provider> providers;
    std::vector<Category> categories;
    std::vector<Channel> channels;
    std::vector<Movie> movies;
    std::vector<Series> series;
    std::vector<Favorite> favorites;
    bool operator==(const Library&) const = default;
};

}  // namespace morvane
