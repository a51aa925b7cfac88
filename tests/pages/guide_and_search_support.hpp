#pragma once
// Shared pieces of the TV Guide, Dashboard, Favorites and Search tests: an App whose library and
// guide come from the public fixtures through the program's own readers, a stub player, and the
// unix time now.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_shell_support.hpp"
#include "app/job_results.hpp"
#include "model/settings_io.hpp"
#include "providers/m3u.hpp"
#include "providers/xmltv.hpp"
#include "providers/xtream_catalogue.hpp"
#include "support/stub_program.hpp"
#include "support/wait.hpp"

namespace morvane::test {

inline std::int64_t unix_now() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now())
        .time_since_epoch()
        .count();
}

inline Programme programme(std::string title, std::int64_t start, std::int64_t stop) {
    Programme p;
    p.title = std::move(title);
    p.start = start;
    p.stop = stop;
    return p;
}

inline std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(MORVANE_FIXTURES_DIR) / relative;
}

class FixturePages : public HeadlessShellTest {
protected:
    // The UK playlist through the playlist import (provider 1), and the captured answers of the
    // "tnt" Xtream Codes server through the catalogue readers (provider 2): channels, films and series.
    App fixture_app() {
        App app = fresh_app();
        Provider playlist = provider(1, "Free TV UK");
        playlist.playlist_url = fixture("m3u/uk.m3u").string();
        app.library.providers.push_back(playlist);
        app.library.next_id = 2;
        apply_job_result(app, job::Imported{refresh_m3u_provider(playlist)});
        EXPECT_TRUE(app.status.starts_with("Free TV UK imported: ")) << app.status;

        Provider xtream = provider(2, "TNT");
        xtream.kind = ProviderKind::Xtream;
        xtream.base_url = "http://xtream.example.invalid:8080";
        const XtreamAccount account{xtream.id, xtream.base_url, "viewer", "secret"};
        simdjson::dom::parser parser;
        const auto answer = [&](const char* file) {
            simdjson::dom::element element;
            EXPECT_FALSE(parser.load(fixture(std::string("xtream/tnt/") + file).string()).get(element)) << file;
            return element;
        };
        ImportResult imported;
        imported.provider = xtream;
        imported.channels = channels_from_answer(answer("get_live_streams.json"), account);
        imported.movies = movies_from_answer(answer("get_vod_streams.json"), account);
        imported.series = series_from_answer(answer("get_series.json"), xtream.id);
        imported.summary = "captured answers";
        apply_job_result(app, job::Imported{Result<ImportResult>(std::move(imported))});
        EXPECT_EQ(app.status, "TNT imported: captured answers.");
        return app;
    }

    // The first playlist channel whose name starts with the text.
    static const Channel& playlist_channel(const App& app, std::string_view name_start) {
        for (const Channel& c : app.library.channels) {
            if (c.provider_id == 1 && c.name.starts_with(name_start)) return c;
        }
        ADD_FAILURE() << "no playlist channel " << name_start;
        return app.library.channels.front();
    }

    // The two programme lists of the fixture guide epg.xml, each moved so that its first programme
    // starts at `start` (its order kept).
    static std::vector<std::vector<Programme>> fixture_lists(std::int64_t start) {
        Result<Guide> guide = parse_xmltv(read_file(fixture("xmltv/epg.xml")));
        EXPECT_TRUE(guide.ok());
        std::vector<std::pair<std::string, std::vector<Programme>>> by_id(guide.value().programmes.begin(),
                                                                           guide.value().programmes.end());
        std::sort(by_id.begin(), by_id.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::vector<Programme>> lists;
        for (auto& [id, list] : by_id) {
            const std::int64_t shift = start - list.front().start;
            for (Programme& p : list) {
                p.start += shift;
                p.stop += shift;
            }
            lists.push_back(std::move(list));
        }
        return lists;
    }

    // A guide import that gives each list to the library channel of that name (matched by name).
    static void import_guide(App& app, const std::vector<std::pair<std::string, std::vector<Programme>>>& lists) {
        Guide guide;
        for (std::size_t i = 0; i < lists.size(); ++i) {
            const std::string id = "fixture." + std::to_string(i);
            guide.names[id] = lists[i].first;
            guide.programmes[id] = lists[i].second;
        }
        apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});
    }

    // A player that writes its arguments, one a line, to player_args, chosen in the live settings.
    void use_stub_player(App& app) {
        const std::filesystem::path player = root / "player";
        write_script(player, list_arguments_to(player_args()));
        app.shared->settings.external_player_path = player.string();
    }
    std::filesystem::path player_args() const { return root / "player-args"; }
    std::vector<std::string> wait_for_player_args() const {
        wait_until([&] { return std::filesystem::exists(player_args()); }, std::chrono::seconds(10));
        return read_lines(player_args());
    }

    // The driver reads a text as one font on one line with single blanks between its words: a
    // symbol or a run of blanks starts another. True when every such piece of the text was drawn.
    bool shows_spaced(std::string_view text) const {
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t gap = text.find("  ", at);
            const std::string_view piece = text.substr(at, gap == text.npos ? text.npos : gap - at);
            const std::size_t first = piece.find_first_not_of(' ');
            if (first != piece.npos && !shows_part(piece.substr(first))) return false;
            if (gap == text.npos) break;
            at = gap + 2;
        }
        return true;
    }

    // fixture_app with the fixture guide's two lists given to "BBC One" and "BBC Four", moved so
    // that their first programmes start at the window start (on the air now), on `page`.
    App guide_fixture_app(Page page) {
        App app = fixture_app();
        ws = app.guide_view_start.time_since_epoch().count();
        lists = fixture_lists(ws);
        one = playlist_channel(app, "BBC One");
        four = playlist_channel(app, "BBC Four");
        import_guide(app, {{one.name, lists[0]}, {four.name, lists[1]}});
        EXPECT_EQ(app.guide_index.size(), 2u) << app.status;
        app.page = page;
        return app;
    }
    std::int64_t ws = 0;  // the window start of guide_fixture_app
    std::vector<std::vector<Programme>> lists;
    Channel one, four;

    // Clicks the drawn text, failing the test (with what was drawn) when it is not there.
    void click(std::string_view label) { ASSERT_TRUE(window.click(label)) << label << ": " << all_texts(); }
};

}  // namespace morvane::test
