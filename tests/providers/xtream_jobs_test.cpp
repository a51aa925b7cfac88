// The Providers page's jobs: each returns one JobResult of its own kind with the outcome or the
// error text of the work it ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "fake_xtream_server.hpp"
#include "providers/jobs.hpp"
#include "providers/xmltv.hpp"
#include "support/temp_folder.hpp"

namespace morvane {
namespace {

using testing::FakeXtreamServer;
using testing::fake_answer;
using testing::json_answer;
using testing::xtream_provider;

// A fresh folder per test, removed afterwards.
class XtreamJobs : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the path is returned. Binary mode keeps gzip bytes from being altered by newline
    // translation.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        std::ofstream(folder_.path() / name, std::ios::binary) << text;
        return folder_.path() / name;
    }
    test::TempFolder folder_{"morvane-xtream-jobs"};
};

TEST_F(XtreamJobs, LoginTest) {
    FakeXtreamServer server;
    // The factory only builds the job, and the second pair of parentheses runs it here on the
    // test's own thread.
    JobResult good = test_login_job(xtream_provider(server.base_url()))();
    ASSERT_TRUE(std::holds_alternative<job::LoginTested>(good));
    ASSERT_TRUE(std::get<job::LoginTested>(good).result.ok());
    EXPECT_EQ(*std::get<job::LoginTested>(good).result, "Login successful. Connections 0/1.");

    // A failed check comes back as the same kind of message, LoginTested, with the error inside
    // its result. A receiver has to look at the result and not just at the kind.
    server.set_answer("", json_answer(R"({"server_info":{}})"));
    JobResult bad = test_login_job(xtream_provider(server.base_url()))();
    ASSERT_TRUE(std::holds_alternative<job::LoginTested>(bad));
    ASSERT_FALSE(std::get<job::LoginTested>(bad).result.ok());
    EXPECT_EQ(std::get<job::LoginTested>(bad).result.error(), "The server did not return Xtream user information.");
}

TEST_F(XtreamJobs, ImportOfAnXtreamProvider) {
    FakeXtreamServer server;
    // Just the live list is set. The films, series and guide in the summary below come from the
    // fake server's defaults.
    server.set_answer("get_live_streams", json_answer(R"([{"stream_id":1,"name":"A"},{"stream_id":2,"name":"B"}])"));
    JobFn job = import_provider_job(xtream_provider(server.base_url()));
    JobResult result = job();
    ASSERT_TRUE(std::holds_alternative<job::Imported>(result));
    const auto& imported = std::get<job::Imported>(result).result;
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported->summary, "2 channels, 0 movies, 0 series, guide for 1 channels");
    // The import hands the provider back with its id kept and the time of the sync filled in,
    // which the next line checks.
    EXPECT_EQ(imported->provider.id, 7u);
    EXPECT_TRUE(imported->provider.last_sync.has_value());

    // The live list above still answers, yet one failing list fails the whole import, and no
    // partial result is returned.
    server.set_answer("get_series", fake_answer(500, "", "text/plain"));
    JobResult failed = import_provider_job(xtream_provider(server.base_url()))();
    ASSERT_FALSE(std::get<job::Imported>(failed).result.ok());
    EXPECT_EQ(std::get<job::Imported>(failed).result.error().rfind("Server error: ", 0), 0u);
}

TEST_F(XtreamJobs, StalkerAndM3uProvidersAreReadAsPlaylists) {
    FakeXtreamServer server;
    server.set_path("/list.m3u", fake_answer(200,
                                             "#EXTM3U\n#EXTINF:-1 tvg-id=\"a.tv\" group-title=\"News\",A\nhttp://s/a\n",
                                             "audio/x-mpegurl"));
    for (ProviderKind kind : {ProviderKind::Stalker, ProviderKind::M3u}) {
        // The server address is text that normalisation would refuse, so an import that took the
        // Xtream route would fail instead of finding the channel.
        Provider p = xtream_provider("not used");
        p.kind = kind;
        p.playlist_url = server.origin() + "/list.m3u";
        JobResult result = import_provider_job(p)();
        ASSERT_TRUE(std::holds_alternative<job::Imported>(result));
        const auto& imported = std::get<job::Imported>(result).result;
        ASSERT_TRUE(imported.ok()) << imported.error();
        ASSERT_EQ(imported->channels.size(), 1u);
        EXPECT_EQ(imported->channels[0].name, "A");
        EXPECT_TRUE(imported->movies.empty());
    }
    // One server handles both kinds, so this covers both runs: neither asked for the account or
    // list API.
    for (const auto& r : server.requests()) EXPECT_NE(r.path, "/player_api.php");
}

TEST_F(XtreamJobs, GuideImport) {
    FakeXtreamServer server;
    server.set_path("/guide.xml", fake_answer(200, FakeXtreamServer::kSmallGuide, "application/xml"));
    JobResult fetched = import_guide_job(server.origin() + "/guide.xml")();
    ASSERT_TRUE(std::holds_alternative<job::GuideImported>(fetched));
    ASSERT_TRUE(std::get<job::GuideImported>(fetched).result.ok());
    // The programmes are keyed by channel id, so this finds the guide's channel by name.
    EXPECT_EQ(std::get<job::GuideImported>(fetched).result->programmes.count("one.tv"), 1u);

    const auto file = write("guide.xml.gz", test::gzip_member(FakeXtreamServer::kSmallGuide));
    // The blanks around the path must be trimmed before the file is opened. The same job takes web
    // addresses and local files, and here also unpacks gzip.
    JobResult from_file = import_guide_job("  " + file.string() + " ")();
    ASSERT_TRUE(std::get<job::GuideImported>(from_file).result.ok()) << std::get<job::GuideImported>(from_file).result.error();

    JobResult missing = import_guide_job(server.origin() + "/nothing.xml")();
    ASSERT_FALSE(std::get<job::GuideImported>(missing).result.ok());
    EXPECT_EQ(std::get<job::GuideImported>(missing).result.error().rfind("Download failed: ", 0), 0u);

    const std::string html = "<html><body>hello</body></html>";
    const auto not_a_guide = write("notes.txt", html);
    JobResult unreadable = import_guide_job(not_a_guide.string())();
    ASSERT_FALSE(std::get<job::GuideImported>(unreadable).result.ok());
    // The reader's own text, unchanged.
    const auto reader = parse_xmltv(html);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(std::get<job::GuideImported>(unreadable).result.error(), reader.error());
}

// Jobs own their input: they run on other threads after the caller's copies are gone.
TEST_F(XtreamJobs, JobsRunOnAnotherThreadAfterTheirInputIsGone) {
    FakeXtreamServer server;
    // Declared outside the block so that the job outlives the provider it was made from. A job
    // that kept a reference to p would read a dead object when it runs.
    JobFn job;
    {
        Provider p = xtream_provider(server.base_url());
        job = test_login_job(p);
    }
    std::optional<JobResult> result;
    // The thread writes to result through a reference, so it must be joined before result is read.
    // The join also gives the reading thread a complete value.
    std::thread([&] { result = job(); }).join();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(std::get<job::LoginTested>(*result).result.ok());
}

}  // namespace
}  // namespace morvane
