/*
 * Imports an Xtream account's catalogue: categories, live channels, movies, series and, where it
 * loads, the programme guide. The refresh checks the login first, then requests the lists one
 * after another and turns each JSON element into a record with a small maker function. A failed
 * login or list ends the import with an error, while a failed guide is only noted in the summary.
 * The same makers serve answers that are already parsed, so both routes give equal records.
 */
#include "providers/xtream_catalogue.hpp"

#include <chrono>

#include "common/unicode.hpp"
#include "providers/fetch.hpp"
#include "providers/xmltv.hpp"
#include "providers/xtream.hpp"

namespace morvane {

namespace {

constexpr std::uint64_t kGuideSeconds = 300;

// Calls `make` for each element of an array answer and collects the records; any other answer
// gives none.
template <typename Record, typename Make>
std::vector<Record> records_from(simdjson::dom::element answer, Make make) {
    std::vector<Record> out;
    simdjson::dom::array array;
    // A true value is simdjson's error code for an answer that is not an array.
    if (answer.get_array().get(array)) return out;
    out.reserve(array.size());
    for (simdjson::dom::element element : array) out.push_back(make(element));
    return out;
}

// The prefix must bring its own trailing space: "Channel " with id "42" gives "Channel 42".
std::string or_default(std::string text, std::string_view prefix, const std::string& id) {
    if (!text.empty()) return text;
    return std::string(prefix) + id;
}

// The server's own address for an item when it gives one, else the one built from the account.
std::string stream_url_for(simdjson::dom::element element, const XtreamAccount& account, std::string_view kind,
                           const std::string& id, std::string_view extension) {
    // A direct address of only white space counts as none. Any other is used as the server sent
    // it, and kind, id and extension then play no part.
    std::string direct = json_field_text(element, "direct_source");
    if (!is_blank(direct)) return direct;
    return xtream_stream_url(account.server, kind, account.username, account.password, id, extension);
}

// One list request, each element made into a record by `make` as it is read, so no tree of the
// whole answer is built and the body is let go before the next request. A request that failed is
// an error, so an import never replaces good records by an empty list; an answer of another
// shape reads as no records.
template <typename Make>
auto fetch_list(const Provider& provider, std::string_view action, Make make)
    -> Result<std::vector<decltype(make(simdjson::dom::element{}))>> {
    using Record = decltype(make(simdjson::dom::element{}));
    auto body = xtream_fetch(provider, action, "");
    if (!body) return make_error(body.error());
    std::vector<Record> records;
    auto read = for_each_answer_element(
        *body, [&] { records.clear(); }, [&](simdjson::dom::element e) { records.push_back(make(e)); });
    if (!read) return make_error(read.error());
    return records;
}

// The clock's own tick differs between platforms, so the cast brings it to nanoseconds explicitly.
UtcTime utc_now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace

namespace {

Category category_from(simdjson::dom::element element, std::uint64_t provider_id, ContentKind content) {
    Category category;
    category.provider_id = provider_id;
    // Kept as text, the same form in which channels, movies and series keep their category_id, so
    // the two can be compared directly.
    category.external_id = json_field_text(element, "category_id");
    category.name = json_field_text(element, "category_name");
    if (category.name.empty()) category.name = "Uncategorized";
    // The element is not asked for its kind; it follows from which list was requested.
    category.content = content;
    return category;
}

Channel channel_from(simdjson::dom::element element, const XtreamAccount& account) {
    Channel channel;
    channel.provider_id = account.provider_id;
    // Read first, because both the fallback name and the built stream address need the id.
    channel.external_id = json_field_text(element, "stream_id");
    channel.name = or_default(json_field_text(element, "name"), "Channel ", channel.external_id);
    channel.logo_url = json_field_text(element, "stream_icon");
    channel.stream_url = stream_url_for(element, account, "live", channel.external_id, "ts");
    channel.category_id = json_field_text(element, "category_id");
    channel.number = parse_decimal_i32(json_field_text(element, "num"));
    // Only the text "1" turns catch-up on; a missing field or any other value leaves it off.
    channel.has_catchup = json_field_text(element, "tv_archive") == "1";
    channel.epg_id = json_field_text(element, "epg_channel_id");
    return channel;
}

Movie movie_from(simdjson::dom::element element, const XtreamAccount& account) {
    Movie movie;
    movie.provider_id = account.provider_id;
    movie.external_id = json_field_text(element, "stream_id");
    movie.category_id = json_field_text(element, "category_id");
    movie.title = or_default(json_field_text(element, "name"), "Movie ", movie.external_id);
    movie.poster_url = json_field_text(element, "stream_icon");
    movie.year = json_field_text(element, "year");
    movie.rating = json_field_text(element, "rating");
    std::string extension = json_field_text(element, "container_extension");
    // The fallback has to be set before the address is built: movie 17 without an extension gets a
    // path ending in "/17.mp4".
    if (extension.empty()) extension = "mp4";
    movie.stream_url = stream_url_for(element, account, "movie", movie.external_id, extension);
    return movie;
}

// A series record carries no stream address. Its id and picture come from series_id and cover,
// where channels and movies use stream_id and stream_icon.
Series series_from(simdjson::dom::element element, std::uint64_t provider_id) {
    Series series;
    series.provider_id = provider_id;
    series.external_id = json_field_text(element, "series_id");
    series.category_id = json_field_text(element, "category_id");
    series.title = or_default(json_field_text(element, "name"), "Series ", series.external_id);
    series.plot = json_field_text(element, "plot");
    series.poster_url = json_field_text(element, "cover");
    series.genre = json_field_text(element, "genre");
    series.year = json_field_text(element, "year");
    series.rating = json_field_text(element, "rating");
    return series;
}

}  // namespace

// An answer that is not an array gives an empty list here, not an error, so a caller that must
// tell the two apart has to check the answer first.
std::vector<Category> categories_from_answer(simdjson::dom::element answer, std::uint64_t provider_id,
                                             ContentKind content) {
    return records_from<Category>(answer, [&](simdjson::dom::element e) { return category_from(e, provider_id, content); });
}

std::vector<Channel> channels_from_answer(simdjson::dom::element answer, const XtreamAccount& account) {
    return records_from<Channel>(answer, [&](simdjson::dom::element e) { return channel_from(e, account); });
}

std::vector<Movie> movies_from_answer(simdjson::dom::element answer, const XtreamAccount& account) {
    return records_from<Movie>(answer, [&](simdjson::dom::element e) { return movie_from(e, account); });
}

std::vector<Series> series_from_answer(simdjson::dom::element answer, std::uint64_t provider_id) {
    return records_from<Series>(answer, [&](simdjson::dom::element e) { return series_from(e, provider_id); });
}

// An address set on the provider wins and is returned unchanged. Otherwise the server must already
// be normalised, since a trailing slash would put a double slash before xmltv.php.
std::string xtream_guide_url(const Provider& provider, std::string_view normalised_server) {
    if (!is_blank(provider.epg_url)) return provider.epg_url;
    std::string url(normalised_server);
    url.append("/xmltv.php?username=").append(percent_encode(provider.username));
    url.append("&password=").append(percent_encode(provider.password));
    return url;
}

Result<std::vector<Category>> fetch_xtream_categories(const Provider& provider, std::string_view action,
                                                      ContentKind content) {
    // The lambda refers to provider and content by reference, which holds because fetch_list
    // finishes with it before returning.
    return fetch_list(provider, action,
                      [&](simdjson::dom::element e) { return category_from(e, provider.id, content); });
}

// The provider is taken by value: this copy gets the new sync time and goes back inside the
// result, so the caller's own object is unchanged when the import fails.
Result<ImportResult> refresh_xtream_provider(Provider provider) {
    // Checking the account first means a refused login is reported with its account status, before
    // any list is requested.
    if (auto login = check_xtream_account(provider); !login) return make_error(login.error());
    // Each request normalises the base address for itself; this copy is for the stream and guide
    // addresses built here.
    auto server = normalize_server_url(provider.base_url);
    if (!server) return make_error(server.error());
    const XtreamAccount account{provider.id, *server, provider.username, provider.password};

    ImportResult result;
    static constexpr std::pair<const char*, ContentKind> kCategoryLists[] = {
        {"get_live_categories", ContentKind::Live},
        {"get_vod_categories", ContentKind::Movie},
        {"get_series_categories", ContentKind::Series},
    };
    for (const auto& [action, content] : kCategoryLists) {
        auto categories = fetch_xtream_categories(provider, action, content);
        if (!categories) return make_error(categories.error());
        // The three lists end up in one vector, told apart by each category's content. The
        // elements are moved, as the fetched list is dropped after each round.
        result.categories.insert(result.categories.end(), std::make_move_iterator(categories->begin()),
                                 std::make_move_iterator(categories->end()));
    }

    // These three requests run in turn, and any failure returns before a partial result can leave
    // the function.
    auto channels = fetch_list(provider, "get_live_streams",
                               [&](simdjson::dom::element e) { return channel_from(e, account); });
    if (!channels) return make_error(channels.error());
    auto movies = fetch_list(provider, "get_vod_streams",
                             [&](simdjson::dom::element e) { return movie_from(e, account); });
    if (!movies) return make_error(movies.error());
    auto series = fetch_list(provider, "get_series",
                             [&](simdjson::dom::element e) { return series_from(e, provider.id); });
    if (!series) return make_error(series.error());
    result.channels = std::move(*channels);
    result.movies = std::move(*movies);
    result.series = std::move(*series);

    // Counts come from result, so this must follow the moves above; the local lists no longer hold
    // the records. A typical text is "120 channels, 40 movies, 8 series".
    result.summary = std::to_string(result.channels.size()) + " channels, " + std::to_string(result.movies.size()) +
                     " movies, " + std::to_string(result.series.size()) + " series";

    // The guide has its own, longer time limit, and its failure does not undo the import: the
    // result then goes back without a guide and the reason is added to the summary.
    Result<Guide> guide = fetch_guide(xtream_guide_url(provider, account.server), kGuideSeconds);
    if (guide) {
        // Counts the channel keys that have programmes, not the channel names, and must be read
        // before the guide is moved out on the next line.
        result.summary += ", guide for " + std::to_string(guide->programmes.size()) + " channels";
        result.guide = std::move(*guide);
    } else {
        result.summary += " (guide not loaded: " + guide.error() + ")";
    }

    // Reached only after every list has loaded, so a failed import does not set a new sync time; a
    // guide that did not load still counts as a sync.
    provider.last_sync = utc_now();
    // The move comes last because the requests, the record makers and the guide address above all
    // read from provider.
    result.provider = std::move(provider);
    return result;
}

}  // namespace morvane
