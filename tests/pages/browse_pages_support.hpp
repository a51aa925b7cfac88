#pragma once
// Shared pieces of the Live TV, Movies, Series and Downloads page tests: a library imported from
// the public fixtures through the program's own import jobs (playlist files, and captured Xtream
// Codes answers served by a local fake server), programmes put on air for chosen channels, a
// stand-in media player that lists what it was given, and the shell's real frame around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/headless_shell_support.hpp"
#include "app/job_results.hpp"
#include "model/ids.hpp"
#include "providers/fake_xtream_server.hpp"
#include "providers/jobs.hpp"
#include "providers/xmltv.hpp"
#include "support/files.hpp"
#include "support/stub_program.hpp"
#include "support/wait.hpp"

namespace morvane::test {

inline std::filesystem::path fixture(const std::string& relative) {
    return std::filesystem::path(MORVANE_FIXTURES_DIR) / relative;
}

inline std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Imports a provider the way the Providers page's Import does, on this thread; returns its id.
inline std::uint64_t import_provider(App& app, Provider provider) {
    provider.id = *take_next_id(app.library.next_id);
    const std::uint64_t id = provider.id;
    apply_job_result(app, import_provider_job(std::move(provider))());
    EXPECT_NE(app.status.find(" imported: "), std::string::npos) << app.status;
    return id;
}

inline std::uint64_t import_playlist(App& app, const std::string& file, const std::string& name) {
    Provider p;
    p.name = name;
    p.kind = ProviderKind::M3u;
    p.playlist_url = fixture("m3u/" + file).string();
    p.enabled = true;
    return import_provider(app, std::move(p));
}

inline std::uint64_t import_xtream(App& app, const morvane::testing::FakeXtreamServer& server,
                                   const std::string& name) {
    Provider p = morvane::testing::xtream_provider(server.base_url(), "viewer", "secret");
    p.name = name;
    return import_provider(app, std::move(p));
}

inline const Channel& channel_named(const App& app, const std::string& name) {
    for (const Channel& c : app.library.channels) {
        if (c.name == name) return c;
    }
    throw std::runtime_error("no channel " + name);
}

// Two programmes of a fixture guide with different titles.
inline std::vector<Programme> fixture_programmes() {
    Result<Guide> guide = parse_xmltv(read_file(fixture("xmltv/dstv.com.epg.xml")));
    std::vector<Programme> two;
    if (!guide) return two;
    std::vector<std::string> ids;
    for (const auto& [id, list] : guide.value().programmes) ids.push_back(id);
    std::sort(ids.begin(), ids.end());  // the same two whatever the map's order
    for (const std::string& id : ids) {
        for (const Programme& p : guide.value().programmes[id]) {
            if (two.size() < 2 && (two.empty() || two.front().title != p.title)) two.push_back(p);
        }
    }
    return two;
}

// A guide import giving the channel (by its guide id) the first fixture programme on air from ten
// minutes ago for an hour and the second after it, or only the later one when `on_now` is false.
inline void put_on_air(App& app, const Channel& channel, bool on_now = true) {
    std::vector<Programme> source = fixture_programmes();
    EXPECT_GE(source.size(), 2u);
    const std::int64_t now = unix_now();
    Programme first = source.at(0), second = source.at(1);
    first.start = now - 600;
    first.stop = now + 3000;
    second.start = first.stop;
    second.stop = first.stop + 1800;
    Guide guide;
    guide.names[channel.epg_id] = channel.name;
    guide.programmes[channel.epg_id] = on_now ? std::vector<Programme>{first, second} : std::vector<Programme>{second};
    apply_job_result(app, job::GuideImported{Result<Guide>(std::move(guide))});
}

class BrowsePagesTest : public HeadlessShellTest {
protected:
    // A stand-in media player: lists its arguments to a file and ends.
    std::filesystem::path install_player() {
        const std::filesystem::path player = root / "player";
        write_script(player, list_arguments_to(root / "player-args"));
        return player;
    }
    // The arguments the player got, once it has run.
    std::vector<std::string> player_arguments() {
        const std::filesystem::path path = root / "player-args";
        wait_until([&] { return std::filesystem::exists(path); }, std::chrono::seconds(10));
        return read_lines(path);
    }
    void use_player(App& app) {
        std::lock_guard lock(app.shared->mutex);
        app.shared->settings.external_player_path = install_player().string();
    }

    // Two playlists (one group each; accented French names, Chinese names) and one Xtream Codes
    // provider with live, film and series categories.
    App fixture_app() {
        App app = fresh_app();
        import_playlist(app, "ca.m3u", "Canada");
        import_playlist(app, "cn.m3u", "China");
        xtream.serve_folder(fixture("xtream/tnt"));
        tnt_id = import_xtream(app, xtream, "TNT");
        use_player(app);
        return app;
    }

    // A text with runs of blanks in it: the driver reads the parts between them as texts of their
    // own, so each must be drawn.
    bool shows_spaced(std::string_view text) const {
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t gap = text.find("  ", from);
            if (gap == std::string_view::npos) gap = text.size();
            if (gap > from && !shows(text.substr(from, gap - from))) return false;
            from = text.find_first_not_of(' ', gap);
            if (from == std::string_view::npos) break;
        }
        return true;
    }

    // Finds a drawn text, failing the test with every text drawn when it is missing.
    toolkit::ItemRect at(std::string_view label) {
        const auto rect = window.find(label);
        EXPECT_TRUE(rect) << label << ": " << all_texts();
        return rect.value_or(toolkit::ItemRect{});
    }

    morvane::testing::FakeXtreamServer xtream;
    std::uint64_t tnt_id = 0;
};

}  // namespace morvane::test
