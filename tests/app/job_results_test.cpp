/*
 * Checks what apply_job_result does to an App when a background job reports back: an import or
 * refresh, a guide, a login test or a list of episodes. The tests build the result by hand and
 * apply it on the test's own thread, then compare the library, the status line, the provider
 * form's message, the guide generation and the files in the temporary data folder. The last test
 * sends results through the job channel instead and lets drain_job_results apply them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "app/job_results.hpp"
#include "app/router.hpp"
#include "app_test_support.hpp"
#include "model/guide_io.hpp"
#include "model/library_io.hpp"

namespace morvane {
namespace {

using test::channel;
using test::provider;

std::int64_t now_unix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// On air whenever the test runs: it began 10 minutes ago and ends in 50. Fixed times would drift
// into the past.
Programme airing(std::string title) {
    Programme p;
    p.title = std::move(title);
    p.start = now_unix() - 600;
    p.stop = now_unix() + 3000;
    return p;
}

// Builds a result as a job would deliver it: the provider already has its id and the items point
// to it, but the channels carry id 0 because apply_job_result hands out the real ones. The names
// "ch0", "m0", "s0" count up from zero, and one category is added whatever the counts.
ImportResult import_of(Provider p, int channels, int movies, int series) {
    ImportResult r;
    r.provider = std::move(p);
    r.summary = "some items";
    for (int i = 0; i < channels; ++i) r.channels.push_back(channel(0, r.provider.id, "ch" + std::to_string(i)));
    for (int i = 0; i < movies; ++i) {
        Movie m;
        m.provider_id = r.provider.id;
        m.title = "m" + std::to_string(i);
        r.movies.push_back(m);
    }
    for (int i = 0; i < series; ++i) {
        Series s;
        s.provider_id = r.provider.id;
        s.title = "s" + std::to_string(i);
        r.series.push_back(s);
    }
    Category c;
    c.provider_id = r.provider.id;
    c.external_id = "cat";
    c.name = "News";
    r.categories.push_back(c);
    return r;
}

class JobResults : public test::TempHome {};

TEST_F(JobResults, ImportGivesIdsInOneRunAndSavesTheLibrary) {
    App app = fresh_app();
    app.library.next_id = 10;
    app.busy = "Importing…";
    const std::uint64_t generation = app.guide_generation;
    apply_job_result(app, job::Imported{import_of(provider(10, "Acme"), 3, 2, 1)});

    EXPECT_FALSE(app.busy);
    // next_id holds the last id given out, not the next free one. From 10, three channels take 11
    // to 13, two movies 14 and 15, and the series 16, where it stops; the category takes none.
    EXPECT_EQ(app.library.next_id, 16u);
    std::vector<std::uint64_t> channel_ids, movie_ids;
    for (const Channel& c : app.library.channels) channel_ids.push_back(c.id);
    for (const Movie& m : app.library.movies) movie_ids.push_back(m.id);
    EXPECT_EQ(channel_ids, (std::vector<std::uint64_t>{11, 12, 13}));
    EXPECT_EQ(movie_ids, (std::vector<std::uint64_t>{14, 15}));
    ASSERT_EQ(app.library.series.size(), 1u);
    EXPECT_EQ(app.library.series[0].id, 16u);
    EXPECT_EQ(app.library.categories.size(), 1u);
    EXPECT_EQ(app.status, "Acme imported: some items.");
    EXPECT_EQ(app.provider_form.message, app.status);
    // The generation moves on even without a guide, because the channels that a guide is matched
    // against have changed.
    EXPECT_EQ(app.guide_generation, generation + 1);
    EXPECT_EQ(load_library().channels.size(), 3u);
    // No guide came with it: guide.json is not written.
    EXPECT_FALSE(std::filesystem::exists(data / "guide.json"));
}

TEST_F(JobResults, RefreshReplacesTheProviderInPlaceAndItsOldContent) {
    App app = fresh_app();
    app.library.providers = {provider(1, "First"), provider(2, "Old name"), provider(3, "Third")};
    // "gone" belongs to the refreshed provider 2 and must disappear; "kept" belongs to provider 1
    // and must survive.
    app.library.channels = {channel(4, 2, "gone"), channel(5, 1, "kept")};
    app.library.next_id = 5;
    Guide guide;
    // The key has to equal the epg_id that channel() derives from the name: "ch0" gives "ext-ch0".
    // Otherwise the guide index would have no match to count.
    guide.programmes["ext-ch0"] = {airing("News at six")};
    ImportResult refreshed = import_of(provider(2, "New name"), 1, 0, 0);
    refreshed.guide = guide;
    app.guide_overlaps.lists[nullptr] = {};  // as now/next leaves it for the guide before
    apply_job_result(app, job::Imported{std::move(refreshed)});

    ASSERT_EQ(app.library.providers.size(), 3u);
    EXPECT_EQ(app.library.providers[1].name, "New name");
    std::vector<std::string> names;
    for (const Channel& c : app.library.channels) names.push_back(c.name);
    // The order counts as well: the new channel stands ahead of the kept one.
    EXPECT_EQ(names, (std::vector<std::string>{"ch0", "kept"}));
    // The guide came along: merged, saved, and the index sees the new channel.
    EXPECT_EQ(load_guide().programmes.size(), 1u);
    EXPECT_EQ(app.guide_index.size(), 1u);
    EXPECT_TRUE(app.guide_overlaps.lists.empty()) << "made anew for the new guide";
}

TEST_F(JobResults, NewProviderIsAppended) {
    App app = fresh_app();
    app.library.providers = {provider(1, "First")};
    app.library.next_id = 1;
    apply_job_result(app, job::Imported{import_of(provider(2, "Second"), 0, 0, 0)});
    ASSERT_EQ(app.library.providers.size(), 2u);
    EXPECT_EQ(app.library.providers[1].name, "Second");
}

// Two channels would need the largest id and one beyond it, which would wrap round to 0. The
// import is refused as a whole, before the provider's old channels are removed.
TEST_F(JobResults, ImportThatWouldPassTheLargestIdChangesNothing) {
    App app = fresh_app();
    app.library.providers = {provider(1, "Acme")};
    app.library.channels = {channel(5, 1, "old")};
    app.library.next_id = std::numeric_limits<std::uint64_t>::max() - 1;
    apply_job_result(app, job::Imported{import_of(provider(1, "Acme"), 2, 0, 0)});
    ASSERT_EQ(app.library.channels.size(), 1u);
    EXPECT_EQ(app.library.channels[0].name, "old");
    EXPECT_EQ(app.library.next_id, std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(app.status, "Could not import: the library has no ids left.");

    // One channel fits exactly: it gets the largest id itself and replaces "old".
    apply_job_result(app, job::Imported{import_of(provider(1, "Acme"), 1, 0, 0)});
    ASSERT_EQ(app.library.channels.size(), 1u);
    EXPECT_EQ(app.library.channels[0].id, std::numeric_limits<std::uint64_t>::max());
}

TEST_F(JobResults, FailedSaveAfterImportStaysVisibleAndTheImportStaysInMemory) {
    App app = fresh_app();
    // Blocked after the App is loaded, so that it is the save which fails and not the start.
    block_data_folder();
    const std::uint64_t generation = app.guide_generation;
    apply_job_result(app, job::Imported{import_of(provider(1, "Acme"), 2, 0, 0)});
    EXPECT_EQ(app.library.channels.size(), 2u);
    // The save error must not be covered by the usual "Acme imported" text.
    EXPECT_TRUE(app.status.starts_with("Could not save: ")) << app.status;
    EXPECT_EQ(app.provider_form.message, app.status);
    EXPECT_EQ(app.guide_generation, generation + 1);  // the index is rebuilt all the same
}

TEST_F(JobResults, ResultForAProviderDeletedDuringItsRefreshIsDropped) {
    App app = fresh_app();
    app.library.providers = {provider(1, "Acme"), provider(2, "Other")};
    app.library.channels = {channel(5, 1, "one")};
    app.library.next_id = 5;
    delete_provider(app, 1);
    EXPECT_EQ(app.status, "Provider deleted.");
    app.busy = "Refreshing…";
    apply_job_result(app, job::Imported{import_of(provider(1, "Acme"), 2, 0, 0)});
    // A dropped result still ends the job, or the busy text would stay up.
    EXPECT_FALSE(app.busy);
    ASSERT_EQ(app.library.providers.size(), 1u);
    EXPECT_EQ(app.library.providers[0].id, 2u);
    EXPECT_TRUE(app.library.channels.empty());
    // Ids are not used up by a result that is thrown away.
    EXPECT_EQ(app.library.next_id, 5u);
    // A new import (its provider not yet in the library) still lands.
    apply_job_result(app, job::Imported{import_of(provider(6, "Fresh"), 1, 0, 0)});
    // Being absent from the list is not enough to be dropped: provider 6 was absent too, but
    // unlike provider 1 it had not been deleted.
    EXPECT_EQ(app.library.providers.size(), 2u);
    EXPECT_EQ(app.status, "Fresh imported: some items.");
}

TEST_F(JobResults, GuideImportCountsGuideChannelsAndMatchesWithoutSavingTheLibrary) {
    App app = fresh_app();
    app.library.channels = {channel(1, 1, "a"), channel(2, 1, "b")};
    Guide guide;
    // The library's channels have the guide ids "ext-a" and "ext-b". Of the guide's three keys
    // only "ext-a" meets one of them, hence 3 channels and 1 match in the status.
    guide.programmes["ext-a"] = {airing("x")};
    guide.programmes["elsewhere-1"] = {airing("y")};
    guide.programmes["elsewhere-2"] = {airing("z")};
    const std::uint64_t generation = app.guide_generation;
    app.guide_overlaps.lists[nullptr] = {};  // as now/next leaves it for the guide before
    apply_job_result(app, job::GuideImported{guide});
    EXPECT_TRUE(app.guide_overlaps.lists.empty()) << "made anew for the new guide";
    EXPECT_EQ(app.status, "Guide imported for 3 channels; 1 of your channels matched.");
    EXPECT_EQ(app.provider_form.message, app.status);
    EXPECT_EQ(app.guide_generation, generation + 1);
    EXPECT_TRUE(std::filesystem::exists(data / "guide.json"));
    EXPECT_FALSE(std::filesystem::exists(data / "library.json"));
}

TEST_F(JobResults, AGuideImportKeepsTheLoweredNamesButTheGuideRowsFollowIt) {
    App app = fresh_app();
    app.library.channels = {channel(1, 1, "Alpha"), channel(2, 1, "Beta")};
    ASSERT_TRUE(save_app_library(app));
    // Both caches are brought up to date first, so that what the next refreshes return is due to
    // the guide import. They return true when they had to rebuild.
    refresh_lowered_names(app.names, app.library, app.guide_generation);
    EXPECT_TRUE(refresh_guide_rows(app));
    EXPECT_TRUE(app.guide_row_cache.rows.empty());
    const std::uint64_t builds = app.names.builds;
    Guide guide;
    guide.programmes["ext-Beta"] = {airing("x")};
    apply_job_result(app, job::GuideImported{guide});
    EXPECT_FALSE(refresh_lowered_names(app.names, app.library, app.guide_generation));
    EXPECT_EQ(app.names.builds, builds) << "no name was lowered again";
    EXPECT_TRUE(refresh_guide_rows(app));
    // Channel 2 is "Beta", whose guide id "ext-Beta" is the key in the guide; "Alpha" has no
    // programmes and gets no row.
    EXPECT_EQ(app.guide_row_cache.rows, std::vector<std::uint64_t>{2});

    // Names already out of date when the guide came (a renamed channel saved, no frame since) are
    // rebuilt all the same.
    app.library.channels[1].name = "Gamma";
    ASSERT_TRUE(save_app_library(app));
    apply_job_result(app, job::GuideImported{guide});
    EXPECT_TRUE(refresh_lowered_names(app.names, app.library, app.guide_generation));
    // The lowered names are indexed by the channel's place in the library, not by its id: place 1
    // is channel 2.
    EXPECT_EQ(app.names.channels[1], "gamma");
}

TEST_F(JobResults, TextsOfLoginTestsErrorsAndEpisodes) {
    App app = fresh_app();
    app.provider_form.name = "typed";
    struct Case {
        JobResult result;
        std::string status;
        std::string form_message;
    };
    // The rows share one App and depend on their order: "Bad XML." in the two episode rows is the
    // form message left by the row before them.
    std::vector<Case> cases;
    cases.push_back({job::LoginTested{std::string("Login OK.")}, "Login OK.", "Login OK."});
    cases.push_back({job::LoginTested{make_error("Wrong password.")}, "Wrong password.", "Wrong password."});
    cases.push_back({job::Imported{make_error("Server down.")}, "Server down.", "Server down."});
    cases.push_back({job::GuideImported{make_error("Bad XML.")}, "Bad XML.", "Bad XML."});
    // Episode texts go to the status line only.
    cases.push_back({job::EpisodesLoaded{7, std::vector<Episode>(3)}, "3 episodes loaded.", "Bad XML."});
    cases.push_back({job::EpisodesLoaded{7, make_error("No episodes.")}, "No episodes.", "Bad XML."});
    for (Case& c : cases) {
        app.busy = "busy";
        apply_job_result(app, std::move(c.result));
        EXPECT_FALSE(app.busy);
        EXPECT_EQ(app.status, c.status);
        EXPECT_EQ(app.provider_form.message, c.form_message);
        // A result replaces the form's message but not what the user has typed into the form.
        EXPECT_EQ(app.provider_form.name, "typed");
    }
    // The failed load kept the earlier list.
    ASSERT_TRUE(app.episodes.contains(7));
    EXPECT_EQ(app.episodes[7].size(), 3u);
    // A later load replaces the list instead of adding to it: 3 episodes become 1, not 4.
    apply_job_result(app, job::EpisodesLoaded{7, std::vector<Episode>(1)});
    EXPECT_EQ(app.episodes[7].size(), 1u);
}

TEST_F(JobResults, DrainAppliesEveryWaitingResultInArrivalOrder) {
    App app = fresh_app();
    app.busy = "Testing login…";
    app.job_tx.send(job::LoginTested{std::string("first")});
    app.job_tx.send(job::LoginTested{make_error("second")});
    // One call has to take both results. The status shows the later one, so applying them in the
    // wrong order would leave "first".
    drain_job_results(app);
    EXPECT_EQ(app.status, "second");
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.job_rx.try_receive());
}

}  // namespace
}  // namespace morvane
