/*
 * Describes the library records to the generic JSON code at compile time. Each Record pairs keys
 * with member pointers, and the writer walks that tuple in order, choosing the form of each value
 * from the member's type. Enumerations become names looked up by position, and times become RFC
 * 3339 text. Nested records need no extra code, because the vector writer calls the record writer
 * for each element.
 */
#pragma once
// How the library records look in library.json.
#include <tuple>

#include "model/json_read.hpp"
#include "model/json_write.hpp"
#include "model/library.hpp"
#include "model/rfc3339.hpp"

namespace morvane::json {

// The position in the list is the enumerator's value: M3u is 2 and picks names[2]. A value past
// the end is written as names[0], here "Xtream".
template <>
struct EnumNames<ProviderKind> {
    static constexpr std::array<std::string_view, 3> names{"Xtream", "Stalker", "M3u"};
};

// Serves the content field of both Category and Favorite. A fifth kind without a name here would
// be written as "Live".
template <>
struct EnumNames<ContentKind> {
    static constexpr std::array<std::string_view, 4> names{"Live", "Movie", "Series", "Episode"};
};

// An optional time gets here only when it holds a value; the optional's own writer puts null
// otherwise.
template <>
struct ValueWriter<UtcTime> {
    static void write(JsonWriter& w, UtcTime t) { w.string(format_rfc3339(t)); }
};

template <>
struct ValueReader<UtcTime> {
    // The output is assigned only after both the text and its date have been accepted, so a
    // failure at either step returns false and leaves it unchanged.
    static bool read(JsonValue& v, UtcTime& out) {
        std::string_view s;
        if (!read_text(v, s)) return false;
        auto t = parse_rfc3339(s);
        if (!t) return false;
        out = *t;
        return true;
    }
};

// The plain password is held only in memory, so it has no key here (and a "password" key in a
// file is skipped like any unknown key).
template <>
struct Record<Provider> {
    // The keys are part of the file format: after a rename, the old key in an existing file counts
    // as unknown and its value is skipped.
    static constexpr auto fields = std::tuple{
        field("id", &Provider::id),
        field("name", &Provider::name),
        field("kind", &Provider::kind),
        field("base_url", &Provider::base_url),
        field("username", &Provider::username),
        field("password_enc", &Provider::password_enc),
        field("playlist_url", &Provider::playlist_url),
        field("epg_url", &Provider::epg_url),
        field("enabled", &Provider::enabled),
        field("last_sync", &Provider::last_sync),
    };
};

// A compact entry looks like {"provider_id":1,"external_id":"7","name":"News","content":"Live"}.
template <>
struct Record<Category> {
    static constexpr auto fields = std::tuple{
        field("provider_id", &Category::provider_id),
        field("external_id", &Category::external_id),
        field("name", &Category::name),
        field("content", &Category::content),
    };
};

// The numeric ids are written as bare numbers, while external_id, category_id and epg_id are
// strings and so are quoted.
template <>
struct Record<Channel> {
    static constexpr auto fields = std::tuple{
        field("id", &Channel::id),
        field("provider_id", &Channel::provider_id),
        field("external_id", &Channel::external_id),
        field("name", &Channel::name),
        field("logo_url", &Channel::logo_url),
        field("stream_url", &Channel::stream_url),
        field("category_id", &Channel::category_id),
        field("number", &Channel::number),
        field("has_catchup", &Channel::has_catchup),
        field("epg_id", &Channel::epg_id),
    };
};

// The year and rating are strings in Movie, so a year of 1999 is written as "1999", with quotes.
template <>
struct Record<Movie> {
    static constexpr auto fields = std::tuple{
        field("id", &Movie::id),
        field("provider_id", &Movie::provider_id),
        field("external_id", &Movie::external_id),
        field("category_id", &Movie::category_id),
        field("title", &Movie::title),
        field("plot", &Movie::plot),
        field("poster_url", &Movie::poster_url),
        field("genre", &Movie::genre),
        field("year", &Movie::year),
        field("rating", &Movie::rating),
        field("stream_url", &Movie::stream_url),
    };
};

// The same keys in the same order as for Movie, without stream_url, which Series does not have.
template <>
struct Record<Series> {
    static constexpr auto fields = std::tuple{
        field("id", &Series::id),
        field("provider_id", &Series::provider_id),
        field("external_id", &Series::external_id),
        field("category_id", &Series::category_id),
        field("title", &Series::title),
        field("plot", &Series::plot),
        field("poster_url", &Series::poster_url),
        field("genre", &Series::genre),
        field("year", &Series::year),
        field("rating", &Series::rating),
    };
};

// The reference to the item is spread over provider_id, content and content_id, so all three must
// be kept for a favorite to find its item after a reload.
template <>
struct Record<Favorite> {
    static constexpr auto fields = std::tuple{
        field("provider_id", &Favorite::provider_id),
        field("content", &Favorite::content),
        field("content_id", &Favorite::content_id),
        field("title", &Favorite::title),
        field("stream_url", &Favorite::stream_url),
    };
};

// The root of the document. Empty lists are still written, so a default Library begins
// {"next_id":0,"providers":[],"categories":[] and goes on with the other lists in the same way.
template <>
struct Record<Library> {
    static constexpr auto fields = std::tuple{
        field("next_id", &Library::next_id),
        field("providers", &Library::providers),
        field("categories", &Library::categories),
        field("channels", &Library::channels),
        field("movies", &Library::movies),
        field("series", &Library::series),
        field("favorites", &Library::favorites),
    };
};

}  // namespace morvane::json
