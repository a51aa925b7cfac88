#include "providers/xtream_catalogue.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <optional>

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

// What every stream address of a kind built from the account starts with: the server, the kind
// and the account's names, made once per list.
std::string stream_url_prefix(const XtreamAccount& account, std::string_view kind) {
    std::string url = xtream_stream_url(account.server, kind, account.username, account.password, "", "");
    url.pop_back();  // the '.' before the empty extension
    return url;
}

// The server's own address for an item when it gives one, else the one built from the account
// (xtream_stream_url's, from its ready prefix).
std::string stream_url_for(std::string direct, const std::string& prefix, const std::string& id,
                           std::string_view extension) {
    if (!is_blank(direct)) return direct;
    std::string url;
    url.reserve(prefix.size() + 3 * (id.size() + extension.size()) + 1);
    url.append(prefix);
    append_percent_encoded(url, id);
    url.push_back('.');
    append_percent_encoded(url, extension);
    return url;
}

// What the list requests of one import share: the body buffer, lent to each answer and given
// back, so the lists fault in only as much fresh memory as the largest of them needs; the workers
// that read each answer while it arrives; and a parser for the answers they cannot read.
struct ListReading {
    AnswerBody buffer;
    StreamedArrayReader runs;
    simdjson::dom::parser parser;
};

// The records of a list's runs, made on the workers, joined in the answer's order as the runs
// come in: whichever worker ends the run that is next in order moves it, and any that waited for
// it, to the end of the list, so the joining is done beside the reading and not after it.
template <typename Record>
class JoinedRuns {
public:
    // On a worker: the records of one run, made from its elements.
    template <typename Make>
    void add(std::size_t index, simdjson::dom::array elements, std::size_t run_bytes, std::size_t answer_bytes,
             Make& make) {
        std::vector<Record> made;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                made = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        made.reserve(elements.size());
        for (simdjson::dom::element element : elements) made.push_back(make(element));

        std::unique_lock lock(mutex_);
        if (waiting_.size() <= index) waiting_.resize(index + 1);
        waiting_[index] = std::move(made);
        if (joining_) return;
        joining_ = true;
        while (joined_ < waiting_.size() && waiting_[joined_]) {
            std::vector<Record> run = std::move(*waiting_[joined_]);
            waiting_[joined_].reset();
            ++joined_;
            lock.unlock();
            if (records_.empty()) {
                // About as many records as the first run holds per byte, and a little more.
                const double per_byte =
                    static_cast<double>(run.size()) / static_cast<double>(std::max<std::size_t>(run_bytes, 1));
                records_.reserve(static_cast<std::size_t>(per_byte * static_cast<double>(answer_bytes) * 1.05) + 16);
            }
            records_.insert(records_.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
            run.clear();
            lock.lock();
            spare_.push_back(std::move(run));
        }
        joining_ = false;
    }

    // Once every run is in.
    std::vector<Record> take() { return std::move(records_); }

private:
    std::mutex mutex_;
    std::vector<std::optional<std::vector<Record>>> waiting_;
    std::vector<std::vector<Record>> spare_;  // run vectors given back, reused
    std::size_t joined_ = 0;
    bool joining_ = false;
    std::vector<Record> records_;  // touched only by the worker that is joining
};

// One list request, each element made into a record by `make`. The answer is read in runs while
// it arrives and each run's records made and joined on the workers; an answer the runs cannot
// read is read here again, as for_each_answer_element reads it (its elements, its errors). A
// request that failed is an error, so an import never replaces good records by an empty list; an
// answer of another shape reads as no records.
template <typename Make>
auto fetch_list(const Provider& provider, std::string_view action, ListReading& reading, Make make)
    -> Result<std::vector<decltype(make(simdjson::dom::element{}))>> {
    using Record = decltype(make(simdjson::dom::element{}));
    JoinedRuns<Record> joined;
    std::atomic<std::size_t> expected_bytes{0};
    // The workers are done with `joined` before it goes, however this returns.
    struct Done {
        StreamedArrayReader& reader;
        ~Done() { reader.abandon(); }
    } done{reading.runs};
    reading.runs.begin([&](std::size_t index, simdjson::dom::array elements, std::size_t run_bytes) {
        joined.add(index, elements, run_bytes, expected_bytes.load(std::memory_order_relaxed), make);
    });
    auto arrived = [&](const AnswerBody& so_far, std::uint64_t announced) {
        expected_bytes.store(std::max<std::size_t>(so_far.size(), announced), std::memory_order_relaxed);
        reading.runs.arrived(so_far.view());
    };
    auto body = xtream_fetch(provider, action, "", std::move(reading.buffer), arrived);
    if (!body) return make_error(body.error());
    std::vector<Record> records;
    Result<bool> read = true;
    if (reading.runs.finish(body->view())) {
        records = joined.take();
    } else {
        read = for_each_answer_element(
            *body, [&] { records.clear(); }, [&](simdjson::dom::element e) { records.push_back(make(e)); },
            reading.parser, [&](std::size_t count) { records.reserve(count); });
    }
    reading.buffer = std::move(*body);
    if (!read) return make_error(read.error());
    return records;
}

// The clock's own tick differs between platforms, so the cast brings it to nanoseconds explicitly.
UtcTime utc_now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace

namespace {

Category category_from(simdjson::dom::element element, std::uint64_t provider_id, ContentKind content) {
    static constexpr JsonKeys<2> kKeys{{"category_id", "category_name"}};
    const JsonFields fields(element, kKeys);
    Category category;
    category.provider_id = provider_id;
    category.external_id = fields.text(0);
    category.name = fields.text(1);
    if (category.name.empty()) category.name = "Uncategorized";
    category.content = content;
    return category;
}

// The account and the address prefix of a list's streams.
struct StreamSource {
    const XtreamAccount& account;
    std::string prefix;
};

Channel channel_from(simdjson::dom::element element, const StreamSource& source) {
    static constexpr JsonKeys<8> kKeys{{"stream_id", "name", "stream_icon", "direct_source", "category_id",
                                        "num", "tv_archive", "epg_channel_id"}};
    const JsonFields fields(element, kKeys);
    Channel channel;
    channel.provider_id = source.account.provider_id;
    channel.external_id = fields.text(0);
    channel.name = or_default(fields.text(1), "Channel ", channel.external_id);
    channel.logo_url = fields.text(2);
    channel.stream_url = stream_url_for(fields.text(3), source.prefix, channel.external_id, "ts");
    channel.category_id = fields.text(4);
    channel.number = parse_decimal_i32(fields.text(5));
    channel.has_catchup = fields.text(6) == "1";
    channel.epg_id = fields.text(7);
    return channel;
}

Movie movie_from(simdjson::dom::element element, const StreamSource& source) {
    static constexpr JsonKeys<8> kKeys{{"stream_id", "category_id", "name", "stream_icon", "year", "rating",
                                        "container_extension", "direct_source"}};
    const JsonFields fields(element, kKeys);
    Movie movie;
    movie.provider_id = source.account.provider_id;
    movie.external_id = fields.text(0);
    movie.category_id = fields.text(1);
    movie.title = or_default(fields.text(2), "Movie ", movie.external_id);
    movie.poster_url = fields.text(3);
    movie.year = fields.text(4);
    movie.rating = fields.text(5);
    std::string extension = fields.text(6);
    if (extension.empty()) extension = "mp4";
    movie.stream_url = stream_url_for(fields.text(7), source.prefix, movie.external_id, extension);
    return movie;
}

Series series_from(simdjson::dom::element element, std::uint64_t provider_id) {
    static constexpr JsonKeys<8> kKeys{{"series_id", "category_id", "name", "plot", "cover", "genre", "year",
                                        "rating"}};
    const JsonFields fields(element, kKeys);
    Series series;
    series.provider_id = provider_id;
    series.external_id = fields.text(0);
    series.category_id = fields.text(1);
    series.title = or_default(fields.text(2), "Series ", series.external_id);
    series.plot = fields.text(3);
    series.poster_url = fields.text(4);
    series.genre = fields.text(5);
    series.year = fields.text(6);
    series.rating = fields.text(7);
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
    const StreamSource source{account, stream_url_prefix(account, "live")};
    return records_from<Channel>(answer, [&](simdjson::dom::element e) { return channel_from(e, source); });
}

std::vector<Movie> movies_from_answer(simdjson::dom::element answer, const XtreamAccount& account) {
    const StreamSource source{account, stream_url_prefix(account, "movie")};
    return records_from<Movie>(answer, [&](simdjson::dom::element e) { return movie_from(e, source); });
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

Result<ImportResult> refresh_xtream_provider(Provider provider) {
    if (auto login = check_xtream_account(provider); !login) return make_error(login.error());
    auto server = normalize_server_url(provider.base_url);
    if (!server) return make_error(server.error());
    const XtreamAccount account{provider.id, *server, provider.username, provider.password};

    ImportResult result;
    {
        // One reading for the lists, let go before the guide is read.
        ListReading reading;
        static constexpr std::pair<const char*, ContentKind> kCategoryLists[] = {
            {"get_live_categories", ContentKind::Live},
            {"get_vod_categories", ContentKind::Movie},
            {"get_series_categories", ContentKind::Series},
        };
        for (const auto& [action, content] : kCategoryLists) {
            auto categories = fetch_list(provider, action, reading, [&, content = content](simdjson::dom::element e) {
                return category_from(e, provider.id, content);
            });
            if (!categories) return make_error(categories.error());
            result.categories.insert(result.categories.end(), std::make_move_iterator(categories->begin()),
                                     std::make_move_iterator(categories->end()));
        }

        const StreamSource live{account, stream_url_prefix(account, "live")};
        auto channels = fetch_list(provider, "get_live_streams", reading,
                                   [&](simdjson::dom::element e) { return channel_from(e, live); });
        if (!channels) return make_error(channels.error());
        const StreamSource films{account, stream_url_prefix(account, "movie")};
        auto movies = fetch_list(provider, "get_vod_streams", reading,
                                 [&](simdjson::dom::element e) { return movie_from(e, films); });
        if (!movies) return make_error(movies.error());
        auto series = fetch_list(provider, "get_series", reading,
                                 [&](simdjson::dom::element e) { return series_from(e, provider.id); });
        if (!series) return make_error(series.error());
        result.channels = std::move(*channels);
        result.movies = std::move(*movies);
        result.series = std::move(*series);
    }

    result.summary = std::to_string(result.channels.size()) + " channels, " + std::to_string(result.movies.size()) +
                     " movies, " + std::to_string(result.series.size()) + " series";

    Result<Guide> guide = fetch_guide(xtream_guide_url(provider, account.server), kGuideSeconds);
    if (guide) {
        result.summary += ", guide for " + std::to_string(guide->programmes.size()) + " channels";
        result.guide = std::move(*guide);
    } else {
        result.summary += " (guide not loaded: " + guide.error() + ")";
    }

    provider.last_sync = utc_now();
    result.provider = std::move(provider);
    return result;
}

}  // namespace morvane
