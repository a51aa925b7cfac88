// Fills a data folder from the public fixtures through the program's own import paths, for
// screenshots and for trying the pages by hand:
//   fill_data_folder DATA_DIR [FIXTURES_DIR]
// an M3U playlist provider, an Xtream Codes provider read from captured answers, guides moved to
// the current days so that they are on now, a few favourites, timers, and settings whose folders
// lie inside the data folder. Runs with the caller's XDG_CONFIG_HOME (the password key lives there).
//   fill_data_folder DATA_DIR [FIXTURES_DIR] --long-texts N
// also gives the first channel, film and series (in the library's order), and the programme on air on
// that channel, names, titles, plots and descriptions of N bytes, the texts a hostile provider may send.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "app/app.hpp"
#include "app/job_results.hpp"
#include "model/ids.hpp"
#include "model/local_time.hpp"
#include "model/orders.hpp"
#include "model/settings_io.hpp"
#include "model/timers_io.hpp"
#include "platform/files.hpp"
#include "providers/guide_ops.hpp"
#include "providers/m3u.hpp"
#include "providers/xmltv.hpp"
#include "providers/xtream_catalogue.hpp"
#include "recorder/timer_form.hpp"

namespace fs = std::filesystem;
using namespace morvane;

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fill_data_folder: %s\n", what.c_str());
    std::exit(1);
}

std::string read_text(const fs::path& path) {
    Result<std::string> text = read_file(path);
    if (!text) fail(path.string() + ": " + text.error());
    return text.value();
}

std::uint64_t new_provider_id(App& app) {
    const std::optional<std::uint64_t> id = take_next_id(app.library.next_id);
    if (!id) fail("no provider id left");
    return *id;
}

void import_playlist(App& app, const fs::path& playlist, const std::string& name) {
    Provider provider;
    provider.id = new_provider_id(app);
    provider.name = name;
    provider.kind = ProviderKind::M3u;
    provider.playlist_url = playlist.string();
    provider.enabled = true;
    apply_job_result(app, job::Imported{refresh_m3u_provider(provider)});
    std::printf("%s\n", app.status.c_str());
}

// The captured answers of one Xtream Codes server, read by the catalogue import's own readers.
void import_xtream_answers(App& app, const fs::path& folder, const std::string& name) {
    Provider provider;
    provider.id = new_provider_id(app);
    provider.name = name;
    provider.kind = ProviderKind::Xtream;
    provider.base_url = "http://xtream.example.invalid:8080";
    provider.username = "viewer";
    provider.password = "example-password";
    provider.enabled = true;
    const XtreamAccount account{provider.id, provider.base_url, provider.username, provider.password};
    simdjson::dom::parser parser;
    const auto answer = [&](const char* file) {
        simdjson::dom::element element;
        if (parser.load((folder / file).string()).get(element)) fail((folder / file).string() + ": not JSON");
        return element;
    };
    provider.last_sync = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    ImportResult imported;
    imported.provider = provider;
    for (auto [file, kind] : {std::pair{"get_live_categories.json", ContentKind::Live},
                              std::pair{"get_vod_categories.json", ContentKind::Movie},
                              std::pair{"get_series_categories.json", ContentKind::Series}}) {
        for (Category& c : categories_from_answer(answer(file), provider.id, kind)) {
            imported.categories.push_back(std::move(c));
        }
    }
    imported.channels = channels_from_answer(answer("get_live_streams.json"), account);
    imported.movies = movies_from_answer(answer("get_vod_streams.json"), account);
    imported.series = series_from_answer(answer("get_series.json"), provider.id);
    imported.summary = std::to_string(imported.channels.size()) + " channels, " +
                       std::to_string(imported.movies.size()) + " movies, " +
                       std::to_string(imported.series.size()) + " series";
    apply_job_result(app, job::Imported{Result<ImportResult>(std::move(imported))});
    std::printf("%s\n", app.status.c_str());
}

// A text of `length` bytes of long words (few blanks, few line breaks), starting with `head`; it
// starts with "0 " so that its record comes first in the library's order.
std::string long_text(const std::string& head, std::size_t length) {
    static const char* const words[] = {"consectetur", "adipiscing", "reprehenderit", "élan", "中文字幕", "naïve"};
    std::string text = "0 " + head + " ";
    for (std::size_t i = 0; text.size() < length; ++i) {
        text += i % 5000 == 4999 ? "\n" : std::string(words[i % std::size(words)]) + " ";
    }
    text.resize(std::max(length, head.size() + 2));
    while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
    return text;
}

std::size_t g_long_texts = 0;  // --long-texts

// The fixture guides were captured years ago for channels no fixture playlist carries, and a
// guide import prunes what has ended. So the fixture channels whose programmes fill most of a span
// of six hours or more are kept; each list is moved to start the day before today and repeated end
// to end over four days, so that something is on at any hour, and given, under a guide id of its
// own named like the library channel, to one of the first channels: the import then matches them
// by name.
void import_guides(App& app, const fs::path& folder, std::size_t channel_count) {
    struct Source {
        std::vector<Programme> programmes;
        std::int64_t first = 0, span = 0;
    };
    std::vector<Source> sources;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") continue;
        Result<Guide> guide = parse_xmltv(read_text(entry.path()));
        if (!guide) continue;
        for (auto& [id, list] : guide.value().programmes) {
            if (list.size() < 3) continue;
            std::int64_t first = list.front().start, last = list.front().stop, covered = 0;
            for (const Programme& p : list) {
                first = std::min(first, p.start);
                last = std::max(last, p.stop);
                covered += std::max<std::int64_t>(p.stop - p.start, 0);
            }
            const std::int64_t span = last - first;
            if (span >= 6 * 3600 && covered * 4 >= span * 3) sources.push_back({std::move(list), first, span});
        }
    }
    if (sources.empty()) fail("no fixture guide fills six hours");
    // In the order of the file system's listing, which varies: by size, so the same guides come first.
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
        return a.programmes.size() != b.programmes.size() ? a.programmes.size() > b.programmes.size()
                                                          : a.first < b.first;
    });
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::int64_t yesterday = now / 86400 * 86400 - 86400;
    Guide guide;
    const auto& channels = app.library.channels;
    for (std::size_t i = 0; i < channels.size() && i < channel_count; ++i) {
        const Source& source = sources[i % sources.size()];
        const std::string id = "fixture." + std::to_string(i);
        guide.names[id] = channels[i].name;
        auto& out = guide.programmes[id];
        for (std::int64_t start = yesterday; start < yesterday + 4 * 86400; start += source.span) {
            for (Programme p : source.programmes) {
                p.start += start - source.first;
                p.stop += start - source.first;
                if (i == 0 && g_long_texts > 0 && p.start <= now && now < p.stop) {
                    p.title = long_text("Long programme title", g_long_texts);
                    p.description = long_text("Long programme description", g_long_texts);
                }
                out.push_back(std::move(p));
            }
        }
    }
    apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});
    std::printf("%s\n", app.status.c_str());
}

void add_favorites(App& app) {
    const Library& library = app.library;
    std::vector<Favorite> wanted;
    // Channels with something on now, so that the Dashboard's "Now on TV" has rows.
    for (const Channel& c : library.channels) {
        if (wanted.size() == 3) break;
        if (now_next(app.guide_index, app.guide, c.id).now) {
            wanted.push_back(favorite_of(c));
        }
    }
    if (!library.movies.empty()) {
        wanted.push_back(favorite_of(library.movies.front()));
    }
    if (!library.series.empty()) {
        wanted.push_back(favorite_of(library.series.front()));
    }
    for (Favorite& f : wanted) toggle_favorite(app.library, std::move(f));
    if (!save_app_library(app)) fail(app.status);
}

// Timers through the New timer form: one in an hour, one daily tomorrow evening, and three that
// are marked as finished the way the scheduler leaves them.
void add_timers(App& app) {
    const auto& channels = app.library.channels;
    if (channels.size() < 5) return;
    struct Plan {
        std::size_t channel;
        const char* title;
        int hours_from_now;
        Repeat repeat;
    } plans[] = {{0, "Evening news", 1, Repeat::Once}, {1, "", 26, Repeat::Daily}, {2, "Match of the day", 50, Repeat::Weekly},
                 {3, "Morning show", 3, Repeat::Weekdays}, {4, "Late film", 5, Repeat::Once}};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const Plan& plan : plans) {
        open_timer_form(app.timer_form, *app.shared, channels[plan.channel].id, plan.title, std::nullopt);
        const LocalDateTime at = local_from_unix(now + plan.hours_from_now * 3600);
        const auto day = at.day();
        app.timer_form.date = std::chrono::year_month_day(day);
        const std::chrono::hh_mm_ss time(at.whole_seconds() - day);
        app.timer_form.hour = static_cast<std::uint32_t>(time.hours().count());
        app.timer_form.minute = static_cast<std::uint32_t>(time.minutes().count());
        app.timer_form.repeat = plan.repeat;
        Result<std::string> added = add_timer(app.timer_form, app.library, *app.shared);
        std::printf("timer: %s\n", added ? added.value().c_str() : added.error().c_str());
    }
    std::lock_guard lock(app.shared->mutex);
    auto& timers = app.shared->timers.timers;
    const TimerStatus finished[] = {TimerStatus::Done, TimerStatus::Missed, TimerStatus::Failed};
    const char* messages[] = {"Finished.", "The app was not running at the time.",
                              "Server returned 404 Not Found"};
    for (std::size_t i = 0; i < 3 && i + 2 < timers.size(); ++i) {
        Timer& t = timers[i + 2];
        t.status = finished[i];
        t.message = messages[i];
        if (t.status == TimerStatus::Done) t.last_file = (app.shared->settings.recording_folder + "/" + t.channel_name + ".ts");
    }
    if (Status saved = save_timers(app.shared->timers); !saved) fail(saved.error());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--long-texts" && i + 1 < argc) {
            g_long_texts = std::strtoull(argv[++i], nullptr, 10);
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    if (positional.empty()) {
        std::fprintf(stderr, "usage: fill_data_folder DATA_DIR [FIXTURES_DIR] [--long-texts N]\n");
        return 2;
    }
    const fs::path data = fs::absolute(positional[0]);
    const fs::path fixtures = positional.size() > 1 ? fs::path(positional[1]) : fs::path(MORVANE_FIXTURES_DIR);
    setenv("MORVANE_DATA_DIR", data.c_str(), 1);
    fs::create_directories(data);

    Settings settings = default_settings();
    settings.recording_folder = (data / "Recordings").string();
    settings.download_folder = (data / "Downloads").string();
    if (Status saved = save_settings(settings); !saved) fail(saved.error());

    App app = load_app_state([] {}, std::nullopt);
    import_playlist(app, fixtures / "m3u" / "uk.m3u", "Free TV UK");
    import_xtream_answers(app, fixtures / "xtream" / "tnt", "TNT Xtream");
    if (g_long_texts > 0) {
        app.library.channels.front().name = long_text("Long channel name", g_long_texts);
        for (Movie& m : app.library.movies) {  // the first of the Xtream films (the playlist has none)
            m.title = long_text("Long film title", g_long_texts);
            m.plot = long_text("Long film plot", g_long_texts);
            break;
        }
        for (Series& s : app.library.series) {
            s.title = long_text("Long series title", g_long_texts);
            s.plot = long_text("Long series plot", g_long_texts);
            break;
        }
        if (!save_app_library(app)) fail(app.status);
    }
    import_guides(app, fixtures / "xmltv", 60);
    add_favorites(app);
    add_timers(app);
    std::printf("%zu channels, %zu movies, %zu series, %zu guide channels matched\n", app.library.channels.size(),
                app.library.movies.size(), app.library.series.size(), app.guide_index.size());
    return 0;
}
