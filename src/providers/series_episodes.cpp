/*
 * Turns a server's get_series_info answer into a sorted episode list and wraps that list, or the
 * error, in a job message. load_series_episodes settles the server address, makes the request and
 * passes the parsed root to episodes_from_answer, which walks the seasons and builds each
 * episode's stream address from the account.
 */
#include "providers/series_episodes.hpp"

#include <algorithm>
#include <utility>

#include "model/orders.hpp"
#include "providers/xtream.hpp"

namespace morvane {

std::vector<Episode> episodes_from_answer(simdjson::dom::element answer, const XtreamAccount& account) {
    std::vector<Episode> episodes;
    simdjson::dom::object seasons;
    // The simdjson get calls return an error code, so true means failure; the empty list returned
    // here reaches the caller as a success, not an error.
    if (!answer.is_object() || answer.at_key("episodes").get_object().get(seasons)) return episodes;

    std::vector<std::pair<std::string_view, simdjson::dom::element>> keyed;
    for (auto [key, value] : seasons) keyed.emplace_back(key, value);
    // Byte order of the key text, so "10" is walked before "2"; the sort below puts them right.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [key, value] : keyed) {
        simdjson::dom::array list;
        // A season whose value is not an array is passed over, and the others are still read.
        if (value.get_array().get(list)) continue;
        // A key that does not parse as a number puts its episodes in season 0 instead of dropping
        // them.
        const std::int32_t season = parse_decimal_i32(key).value_or(0);
        for (simdjson::dom::element element : list) {
            Episode episode;
            episode.season = season;
            episode.episode = parse_decimal_i32(json_field_text(element, "episode_num")).value_or(0);
            episode.title = json_field_text(element, "title");
            // With an empty title, episode number 7 gives "Episode 7", and a number that does not
            // parse gives "Episode 0".
            if (episode.title.empty()) episode.title = "Episode " + std::to_string(episode.episode);
            simdjson::dom::element info;
            if (element.is_object() && !element.at_key("info").get(info)) episode.plot = json_field_text(info, "plot");
            std::string extension = json_field_text(element, "container_extension");
            if (extension.empty()) extension = "mp4";
            episode.url = xtream_stream_url(account.server, "series", account.username, account.password,
                                            json_field_text(element, "id"), extension);
            episodes.push_back(std::move(episode));
        }
    }
    sort_episodes(episodes);
    return episodes;
}

JobResult load_series_episodes(const Provider& provider, const std::string& series_external_id,
                               std::uint64_t series_id) {
    // The lambda turns each early return into a Result, so success and failure both leave through
    // the one message below, with series_id attached.
    auto loaded = [&]() -> Result<std::vector<Episode>> {
        auto server = normalize_server_url(provider.base_url);
        if (!server) return make_error(server.error());
        // Encoded, unlike a plain concatenation, so a series id cannot add parameters of its own.
        auto answer = xtream_request(provider, "get_series_info", xtream_query_param("series_id", series_external_id));
        if (!answer) return make_error(answer.error());
        // Takes the normalized address, not provider.base_url, since the episode addresses are
        // built on it.
        const XtreamAccount account{provider.id, *server, provider.username, provider.password};
        return episodes_from_answer(answer->root(), account);
    }();
    return job::EpisodesLoaded{series_id, std::move(loaded)};
}

}  // namespace morvane
