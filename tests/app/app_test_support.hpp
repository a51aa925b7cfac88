#pragma once
// Shared pieces of the shell tests: a fresh temporary home for every test (data folder, XDG
// folders, HOME, TZ) and small builders of library records and download rows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

// A temporary folder set as the data folder, XDG folders and HOME, with TZ at UTC; everything is
// put back and removed at the end of the test.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        root = folder_.path();
        data = root / "data";
        // Tests change these directly; they come back at the end all the same.
        for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS"}) env.keep(name);
        env.set("MORVANE_DATA_DIR", data.c_str());
        env.set("XDG_DATA_HOME", (root / "xdg-data").c_str());
        env.set("XDG_CONFIG_HOME", (root / "xdg-config").c_str());
        env.set("HOME", root.c_str());
        env.set("TZ", "UTC");
    }

    // An App loaded from the (temporary) data folder, without a window or a scheduler thread.
    App fresh_app() { return load_app_state([this] { ++repaints; }, std::nullopt); }

    // Makes the data folder impossible to create, so every save fails.
    void block_data_folder() {
        write_file(root / "blocker", "not a folder");
        setenv("MORVANE_DATA_DIR", (root / "blocker" / "data").c_str(), 1);
    }

    TempFolder folder_{"morvane-app"};
    std::filesystem::path root;
    std::filesystem::path data;
    std::atomic<int> repaints{0};
    ScopedEnv env;
};

inline Provider provider(std::uint64_t id, std::string name) {
    Provider p;
    p.id = id;
    p.name = std::move(name);
    p.kind = ProviderKind::M3u;
    p.enabled = true;
    return p;
}

inline Channel channel(std::uint64_t id, std::uint64_t provider_id, std::string name, std::string category = "") {
    Channel c;
    c.id = id;
    c.provider_id = provider_id;
    c.external_id = "ext-" + name;
    c.name = std::move(name);
    c.epg_id = c.external_id;
    c.stream_url = "http://example.invalid/" + c.external_id;
    c.category_id = std::move(category);
    return c;
}

inline Favorite favorite(std::uint64_t provider_id, std::string content_id, std::string title) {
    Favorite f;
    f.provider_id = provider_id;
    f.content = ContentKind::Movie;
    f.content_id = std::move(content_id);
    f.title = std::move(title);
    return f;
}

// A download row in the given state, with its own cells.
inline DownloadEntry download_row(std::uint64_t id, DownloadStatus status) {
    DownloadEntry d;
    d.id = id;
    d.title = "Film " + std::to_string(id);
    d.total_bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    d.done_bytes = std::make_shared<std::atomic<std::uint64_t>>(0);
    d.status = std::make_shared<DownloadStatusCell>();
    d.status->value = std::move(status);
    d.cancel = std::make_shared<std::atomic<bool>>(false);
    d.finished_at = std::make_shared<DownloadFinishCell>();
    d.ffmpeg = std::make_shared<DownloadProcessSlot>();
    return d;
}

inline DownloadStatus running() { return DownloadStatus{DownloadStatus::Running{}}; }
inline DownloadStatus done() { return DownloadStatus{DownloadStatus::Done{}}; }

}  // namespace morvane::test
