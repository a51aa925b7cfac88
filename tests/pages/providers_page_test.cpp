// The Providers page in the shell's real frame: the add-provider form and its checks, the jobs it
// leaves, the provider list with Refresh and Delete, the help links and the file choosers.
#include "pages/providers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "model/guide_io.hpp"
#include "model/library_io.hpp"
#include "providers_settings_support.hpp"
#include "support/local_server.hpp"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using Providers = test::PageTest;

// The path comes from a compile-time definition, so the test finds the fixture whatever directory
// it runs in. The import test types it into the form as a user would.
const fs::path uk_playlist = fs::path(MORVANE_FIXTURES_DIR) / "m3u" / "uk.m3u";

// Counts by provider id and not by name, because two providers may share a name. The cast is
// needed as count_if returns a signed difference, while the tests compare against unsigned sizes.
std::size_t channels_of(const Library& library, std::uint64_t provider_id) {
    return static_cast<std::size_t>(std::count_if(library.channels.begin(), library.channels.end(),
                                                  [&](const Channel& c) { return c.provider_id == provider_id; }));
}

TEST(ProviderFromForm, TrimsTextsKeepsThePasswordAndCarriesHiddenFields) {
    // The values go in by position: name, playlist, server, username, password, guide, and last
    // the flag that chooses Xtream Codes. Each text has spaces round it, so a field that is not
    // trimmed shows up in the checks below.
    ProviderForm form{"  ", " list.m3u ", " http://tv.example:8080 ", " me ", " secret ", " guide.xml ", "", false};
    Provider m3u = provider_from_form(form);
    // The name is only spaces, so it is blank once trimmed and an M3U provider falls back to a
    // fixed name.
    EXPECT_EQ(m3u.name, "Playlist");
    EXPECT_EQ(m3u.kind, ProviderKind::M3u);
    // Building a provider takes no id. Zero stays until an import hands one out, which is why a
    // refused form cannot use up an id.
    EXPECT_EQ(m3u.id, 0u);
    EXPECT_TRUE(m3u.enabled);
    EXPECT_FALSE(m3u.last_sync);
    EXPECT_EQ(m3u.password_enc, "");
    // The hidden Xtream Codes fields go along, trimmed; the password exactly as typed.
    EXPECT_EQ(m3u.base_url, "http://tv.example:8080");
    EXPECT_EQ(m3u.username, "me");
    // Spaces can be part of a password, so trimming it here would change the login.
    EXPECT_EQ(m3u.password, " secret ");
    EXPECT_EQ(m3u.playlist_url, "list.m3u");
    EXPECT_EQ(m3u.epg_url, "guide.xml");

    // Only the flag changes. The kind and the fallback for a blank name follow from it, while the
    // playlist is still carried along although that kind does not use it.
    form.xtream = true;
    Provider xtream = provider_from_form(form);
    EXPECT_EQ(xtream.kind, ProviderKind::Xtream);
    EXPECT_EQ(xtream.name, "http://tv.example:8080") << "a blank name is the trimmed server";
    EXPECT_EQ(xtream.playlist_url, "list.m3u");
    // The no-break space is two bytes in UTF-8, so trimming has to know it as a character. The tab
    // at the end covers plain white space.
    form.name = "\u00a0My TV\t";
    EXPECT_EQ(provider_from_form(form).name, "My TV");
    form.name = "";
    form.server = " ";
    // There is no further fallback after the server: with both blank, the name stays empty.
    EXPECT_EQ(provider_from_form(form).name, "") << "the server may itself be blank";
}

TEST(ImportCheck, MissingFieldsGiveTheirMessage) {
    // Each row is a whole form in the same positional order as above. The unused fields are filled
    // in some rows to show that they neither help nor hinder the chosen kind.
    const struct {
        const char* name;
        ProviderForm form;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"xtream complete", {"", "", "http://s", "u", "p", "", "", true}, nullptr},
        {"xtream without password", {"", "", "http://s", "u", "", "", "", true}, "Enter the server, username and password."},
        {"xtream server of spaces", {"", "", "   ", "u", "p", "", "", true}, "Enter the server, username and password."},
        {"xtream username of spaces", {"", "", "http://s", " \t", "p", "", "", true},
         "Enter the server, username and password."},
        {"xtream password of spaces counts", {"", "", "http://s", "u", "   ", "", "", true}, nullptr},
        {"xtream ignores the playlist", {"", "", "http://s", "u", "p", "", "", true}, nullptr},
        {"m3u without playlist", {"n", " ", "http://s", "u", "p", "", "", false},
         "Enter a playlist address or choose a file."},
        {"m3u with a file", {"", "/lists/a.m3u", "", "", "", "", "", false}, nullptr},
    };
    // The row's name goes into each failure message, as the line number alone would not tell which
    // case broke.
    for (const auto& c : cases) {
        const Result<Provider> checked = import_check(c.form);
        if (c.message) {
            // This must stop the test on failure, since the next line reads the error of a result
            // that has to hold one.
            ASSERT_FALSE(checked.ok()) << c.name;
            EXPECT_EQ(checked.error(), c.message) << c.name;
        } else {
            EXPECT_TRUE(checked.ok()) << c.name;
        }
    }
    // Only the guide field is filled, with white space, so the guide check depends on nothing else
    // in the form. Its success value is the trimmed address itself and not a provider.
    EXPECT_EQ(guide_import_check({"", "", "", "", "", " \t ", "", false}).error(),
              "Enter a guide address or choose a file.");
    EXPECT_EQ(guide_import_check({"", "", "", "", "", " g.xml.gz ", "", false}).value(), "g.xml.gz");
}

TEST_F(Providers, StatusLineTextsInLocalTime) {
    // The time is shown in local time, so the zone is fixed first; otherwise the expected text
    // would depend on the machine.
    env.set("TZ", "Europe/Berlin");
    Provider p = test::provider(1, "A");
    EXPECT_EQ(provider_status_text(p, 0), "M3U playlist  •  0 channels  •  last update never");
    p.kind = ProviderKind::Stalker;
    p.last_sync = UtcTime(std::chrono::sys_days(std::chrono::year(2025) / 7 / 1) + std::chrono::hours(20) +
                          std::chrono::minutes(5) + std::chrono::seconds(59));
    // In July Berlin is two hours ahead of UTC, so 20:05:59 UTC reads 22:05. The 59 seconds are
    // dropped and not rounded up to 22:06.
    EXPECT_EQ(provider_status_text(p, 12), "Stalker portal  •  12 channels  •  last update 2025-07-01 22:05");
    p.kind = ProviderKind::Xtream;
    EXPECT_TRUE(provider_status_text(p, 1).starts_with("Xtream Codes  •  1 channels"));
}

TEST_F(Providers, RefusedImportsOnlyWriteTheMessageAndUseNoId) {
    App a = fresh_app();
    // An arbitrary start value that differs from a fresh library's makes a used id visible: an
    // accepted import would move it to 8.
    a.library.next_id = 7;
    start_on(Page::Providers, std::move(a));
    EXPECT_TRUE(shows("Your providers")) << all_texts();
    EXPECT_TRUE(shows("None yet."));

    ASSERT_TRUE(window.click(" Import ")) << all_texts();
    EXPECT_TRUE(shows("Enter a playlist address or choose a file.")) << all_texts();

    // The message from the M3U attempt comes first; after the switch the same button must check
    // the fields of the other kind.
    ASSERT_TRUE(window.click("Xtream Codes"));
    ASSERT_TRUE(window.type_into("Server box", "http://tv.example"));
    ASSERT_TRUE(window.type_into("Username box", "me"));
    // The password is left blank on purpose, so this is the one missing field that makes the check
    // refuse.
    ASSERT_TRUE(window.click(" Import "));
    EXPECT_TRUE(shows("Enter the server, username and password.")) << all_texts();
    ASSERT_TRUE(window.click(" Import guide "));
    EXPECT_TRUE(shows("Enter a guide address or choose a file.")) << all_texts();

    EXPECT_EQ(app().library.next_id, 7u) << "no id used by a refused import";
    // An empty busy text means that no job was started, so there is nothing to wait for here.
    EXPECT_FALSE(app().busy);
    EXPECT_EQ(app().status, "") << "checks write the form's message only";
}

TEST_F(Providers, KindSwitchKeepsHiddenTextsAndShowsTestLoginAtOnce) {
    start_on(Page::Providers, fresh_app());
    // The button belongs to Xtream Codes only, and a fresh form starts as M3U.
    EXPECT_FALSE(window.find(" Test login "));
    ASSERT_TRUE(window.type_into("Playlist box", "/lists/mine.m3u"));
    ASSERT_TRUE(window.click("Xtream Codes"));
    // No extra frame is run between the click and this check, so the form has to follow the new
    // kind straight away.
    EXPECT_TRUE(window.find(" Test login ")) << all_texts();
    EXPECT_FALSE(window.find("Playlist box"));
    ASSERT_TRUE(window.type_into("Password box", "hunter2"));
    EXPECT_FALSE(shows("hunter2")) << "the password is masked";
    ASSERT_TRUE(window.click("M3U playlist"));
    EXPECT_FALSE(window.find(" Test login "));
    EXPECT_TRUE(shows("/lists/mine.m3u")) << all_texts();
    // The password box is hidden again by now. Its text must live in the form and not in the
    // widget, or switching kinds would lose it.
    EXPECT_EQ(app().provider_form.password, "hunter2");
    EXPECT_FALSE(app().provider_form.xtream);
}

TEST_F(Providers, WhileBusyTheJobButtonsAreDisabledButTextBoxesAndDeleteWork) {
    App a = fresh_app();
    a.library.providers.push_back(test::provider(3, "Busy TV"));
    // This counter holds the last id handed out, here the provider's own 3. The next one would be
    // 4, so an unchanged 3 shows that no import began.
    a.library.next_id = 3;
    // The busy text is set by hand with no job behind it, so nothing can finish and clear it
    // during the test.
    a.busy = "Importing…";
    // The form is complete for both the login and the guide. With a field missing, the checks
    // would refuse the clicks below and the test would pass even if the buttons were enabled.
    a.provider_form.xtream = true;
    a.provider_form.server = "http://s";
    a.provider_form.username = "u";
    a.provider_form.password = "p";
    a.provider_form.guide = "g.xml";
    start_on(Page::Providers, std::move(a));
    // The spinner and the busy text beside the buttons, as well as on the status bar.
    const auto texts = window.visible_texts();
    const auto busy_labels =
        std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.find("Importing…") != t.npos; });
    EXPECT_GE(busy_labels, 2) << all_texts();
    for (const char* button : {" Test login ", " Import ", " Import guide ", " Refresh "}) {
        // The click succeeds as soon as the text is found, even on a disabled button. Whether the
        // press had an effect is seen only in the id counter and the busy text afterwards.
        ASSERT_TRUE(window.click(button)) << button << ": " << all_texts();
    }
    EXPECT_EQ(app().library.next_id, 3u);
    EXPECT_EQ(app().busy, "Importing…") << "no job replaced the running one";
    ASSERT_TRUE(window.type_into("Name box", "Still typing"));
    EXPECT_EQ(app().provider_form.name, "Still typing");

    chooser_stub("/lists/picked.m3u");
    app().provider_form.xtream = false;  // (the card's kind name is drawn above the radio button's)
    window.run_frame();
    ASSERT_TRUE(window.click(" Browse ")) << all_texts();
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().provider_form.playlist, "/lists/picked.m3u") << "Browse works while busy";

    ASSERT_TRUE(window.click(" Delete "));
    EXPECT_TRUE(app().library.providers.empty()) << "Delete works while busy";
}

TEST_F(Providers, ImportOfAPlaylistFileThroughThePageThenRefresh) {
    App a = fresh_app();
    // The provider takes the number after this one, 41, and its channels take ids as well.
    a.library.next_id = 40;
    start_on(Page::Providers, std::move(a));
    ASSERT_TRUE(window.type_into("Name box", "Free TV UK"));
    ASSERT_TRUE(window.type_into("Playlist box", uk_playlist.string()));
    ASSERT_TRUE(window.click(" Import "));
    // The import runs as a job, so the library must not be read until its result has been applied.
    ASSERT_TRUE(wait_for_job());

    ASSERT_EQ(app().library.providers.size(), 1u) << app().status;
    // A copy, so that these checks do not hang on the list's storage, which later imports change.
    const Provider imported = app().library.providers[0];
    EXPECT_EQ(imported.id, 41u);
    EXPECT_TRUE(imported.last_sync);
    const std::size_t count = channels_of(app().library, 41);
    // A lower bound guards the later comparison: without it, an import and a refresh that both
    // found nothing would agree.
    ASSERT_GT(count, 100u);
    window.run_frame();
    EXPECT_TRUE(shows("Free TV UK")) << all_texts();
    // The driver reads the line in its pieces between the wide gaps.
    EXPECT_TRUE(shows(std::to_string(count) + " channels")) << all_texts();
    // Only the first two digits of the year are compared, as the time is that of the test run.
    EXPECT_TRUE(shows_starting("last update 20")) << all_texts();
    EXPECT_TRUE(app().provider_form.message.starts_with("Free TV UK imported: ")) << app().provider_form.message;
    EXPECT_EQ(app().status, app().provider_form.message);
    EXPECT_EQ(app().provider_form.name, "Free TV UK") << "the form keeps the texts just used";
    // Read back from disk, which shows that the import saved the library and did not just change
    // it in memory.
    EXPECT_EQ(load_library().providers.size(), 1u) << "library.json saved";

    // A refresh replaces the content under the same id.
    const std::uint64_t first_channel = app().library.channels.front().id;
    // Refresh works from the stored provider. The id stays 41 and the channel count is equal, but
    // every record is made anew.
    ASSERT_TRUE(window.click(" Refresh "));
    ASSERT_TRUE(wait_for_job());
    ASSERT_EQ(app().library.providers.size(), 1u);
    EXPECT_EQ(app().library.providers[0].id, 41u);
    EXPECT_EQ(channels_of(app().library, 41), count);
    // Because of this, an id kept from before a refresh no longer leads to its channel.
    EXPECT_NE(app().library.channels.front().id, first_channel) << "the refreshed channels took new ids";

    // A second import of the same playlist is a second provider.
    ASSERT_TRUE(window.click(" Import "));
    // Nothing had to be typed again, as the form kept its texts. Equal name and playlist do not
    // merge with the existing provider: a new id is given.
    ASSERT_TRUE(wait_for_job());
    ASSERT_EQ(app().library.providers.size(), 2u);
    EXPECT_NE(app().library.providers[0].id, app().library.providers[1].id);
}

// Sets up a library in which each kind of content exists for two providers, so that deleting one
// can be checked for both removing enough and leaving the rest.
class ProvidersWithContent : public Providers {
protected:
    // Two providers, each with a category, channels, a film, a series and favourites, saved.
    App two_providers() {
        App a = fresh_app();
        // The names are equal, so code that matched providers by name would delete the wrong
        // content or both.
        a.library.providers = {test::provider(1, "Same name"), test::provider(2, "Same name")};
        a.library.providers[1].kind = ProviderKind::Xtream;
        // Ids are built from the provider's number: provider 1 gets 10 to 13 and provider 2 gets
        // 20 to 23, so no two records share one.
        for (std::uint64_t p : {1u, 2u}) {
            a.library.categories.push_back(Category{p, "c", "News", ContentKind::Live});
            a.library.channels.push_back(test::channel(10 * p, p, "Channel " + std::to_string(p)));
            a.library.channels.push_back(test::channel(10 * p + 1, p, "More " + std::to_string(p)));
            Movie m;
            m.id = 10 * p + 2;
            m.provider_id = p;
            m.title = "Film " + std::to_string(p);
            a.library.movies.push_back(m);
            Series s;
            s.id = 10 * p + 3;
            s.provider_id = p;
            s.title = "Show " + std::to_string(p);
            a.library.series.push_back(s);
            a.library.favorites.push_back(test::favorite(p, "ext", "Fav " + std::to_string(p)));
        }
        // The extra channel makes the counts 2 and 3, which is what lets the second card be told
        // from the first. The counter below is set to 40 to cover this highest id.
        a.library.channels.push_back(test::channel(40, 2, "Third 2"));
        a.library.next_id = 40;
        a.guide.names["ext-Channel 1"] = "Guide name";
        // These cannot be ASSERT macros, which return without a value and so do not compile in a
        // function that returns an App.
        EXPECT_TRUE(save_library(a.library).ok());
        EXPECT_TRUE(save_guide(a.guide).ok());
        return a;
    }
    // The second card's " Delete ". The driver finds the first of equal texts, so the second
    // card (three channels, the first has two) is found by its status line.
    bool click_second_delete() {
        // All three places are read before the click, while the layout is still the same for each.
        const auto first = window.find(" Delete ");
        const auto first_line = window.find("2 channels");
        const auto second_line = window.find("3 channels");
        if (!first || !first_line || !second_line) return false;
        // Both cards are laid out alike, so the distance between their status lines is also that
        // between their buttons. With lines at 190 and 270 and the first button at 200, the click
        // lands at 280.
        window.click_at(first->center_x(), first->center_y() + second_line->center_y() - first_line->center_y());
        return true;
    }
};

TEST_F(ProvidersWithContent, DeleteRemovesContentAndFavouritesOfThatProviderOnlyAndSaves) {
    start_on(Page::Providers, two_providers());
    // The file is taken as bytes before the deletion, so that even a rewrite with other contents
    // would be noticed.
    const std::string guide_before = test::read_file(data / "guide.json");
    ASSERT_TRUE(click_second_delete()) << all_texts();

    // A reference to the live library: the later checks see its state after the deletion without
    // fetching it again.
    const Library& lib = app().library;
    ASSERT_EQ(lib.providers.size(), 1u) << all_texts();
    EXPECT_EQ(lib.providers[0].id, 1u) << "each card acts on its own id";
    for (const Channel& c : lib.channels) EXPECT_EQ(c.provider_id, 1u);
    EXPECT_EQ(lib.channels.size(), 2u);
    EXPECT_TRUE(shows("2 channels")) << all_texts();
    EXPECT_FALSE(shows("3 channels"));
    ASSERT_EQ(lib.movies.size(), 1u);
    EXPECT_EQ(lib.movies[0].provider_id, 1u);
    ASSERT_EQ(lib.series.size(), 1u);
    EXPECT_EQ(lib.series[0].provider_id, 1u);
    ASSERT_EQ(lib.categories.size(), 1u);
    ASSERT_EQ(lib.favorites.size(), 1u);
    EXPECT_EQ(lib.favorites[0].provider_id, 1u);
    EXPECT_EQ(app().status, "Provider deleted.");

    // The same deletion is checked in the saved file, which is what the next start would load.
    const Library saved = load_library();
    ASSERT_EQ(saved.providers.size(), 1u) << "library.json saved";
    EXPECT_EQ(saved.channels.size(), 2u);
    EXPECT_EQ(saved.favorites.size(), 1u);
    EXPECT_EQ(test::read_file(data / "guide.json"), guide_before) << "the guide is left as it was";

    // One card is left, so the first button found is now the right one.
    window.click(" Delete ");
    EXPECT_TRUE(app().library.providers.empty());
    EXPECT_TRUE(app().library.channels.empty());
    EXPECT_TRUE(shows("None yet.")) << all_texts();
}

TEST_F(ProvidersWithContent, AFailedSaveKeepsItsErrorOnTheStatusLine) {
    App a = two_providers();
    // The order matters: the helper above saves its library and guide, so the folder may be
    // blocked only after that.
    block_data_folder();
    start_on(Page::Providers, std::move(a));
    ASSERT_TRUE(window.click(" Delete "));
    // The deletion in memory is not undone when saving fails, so memory and disk differ from here
    // on.
    EXPECT_EQ(app().library.providers.size(), 1u) << "gone from the list all the same";
    EXPECT_TRUE(app().status.starts_with("Could not save: ")) << app().status;
    EXPECT_TRUE(shows_part("Could not save: ")) << all_texts();
    // The usual success text must not be written over the error, or the user would never learn
    // that the deletion was not stored.
    EXPECT_FALSE(shows_part("Provider deleted."));
}

TEST_F(Providers, AProviderDeletedWhileItsRefreshRunsStaysDeleted) {
    // The playlist is served only once the provider is gone.
    std::mutex m;
    // The handler runs on a server thread and uses these variables by reference. They are declared
    // before the server, so they are destroyed after it.
    std::condition_variable cv;
    bool open = false;
    test::LocalServer server;
    server.server.Get("/list.m3u", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(m);
        // The condition is tested under the lock, so a wake-up without cause does not let the
        // answer out, and a gate opened before the request came does not block it.
        cv.wait(lock, [&] { return open; });
        res.set_content("#EXTM3U\n#EXTINF:-1 tvg-id=\"a\",Late Channel\nhttp://127.0.0.1/a\n", "audio/x-mpegurl");
    });
    // If an ASSERT ends the test early, the handler may still be waiting. Opening the gate before
    // the server stops lets that request finish, so that shutdown does not hang on it.
    server.before_stop = [&] {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    };
    server.start();

    App a = fresh_app();
    Provider p = test::provider(5, "Slow TV");
    p.playlist_url = server.url("/list.m3u");
    a.library.providers.push_back(p);
    a.library.channels.push_back(test::channel(6, 5, "Old Channel"));
    a.library.next_id = 6;
    start_on(Page::Providers, std::move(a));
    ASSERT_TRUE(window.click(" Refresh "));
    // Confirms that the refresh is under way before the provider goes; without it the test might
    // delete first and prove nothing.
    ASSERT_EQ(app().busy, "Refreshing…");
    ASSERT_TRUE(window.click(" Delete "));
    EXPECT_TRUE(app().library.providers.empty());
    {
        // The lock is held only in this block. The woken handler needs the same mutex to go on, so
        // keeping it during the wait for the job would block both.
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    ASSERT_TRUE(wait_for_job());
    // The job still ends with a good playlist, but its result is for provider 5, which is no
    // longer in the library. Neither the provider nor the channel from the list may be added.
    EXPECT_TRUE(app().library.providers.empty()) << "the late refresh brought nothing back";
    EXPECT_TRUE(app().library.channels.empty());
    EXPECT_TRUE(load_library().providers.empty());
    window.run_frame();
    EXPECT_TRUE(shows("None yet.")) << all_texts();
}

TEST_F(Providers, HelpLinksOpenTheirAddressesAndStartAtTheEdgeWhenNarrow) {
    // A script takes the place of the system's opener and writes its arguments to a file, so no
    // browser starts and the address can be read back.
    test::write_script(bin / "xdg-open", test::list_arguments_to(root / "opened"));
    start_on(Page::Providers, fresh_app());
    ASSERT_TRUE(window.click("Free M3U List"));
    // The opener is a separate process, so the click returns before its file need exist.
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(root / "opened"); }));
    EXPECT_EQ(test::read_file(root / "opened"), std::string(free_m3u_list_address) + "\n");
    // Without this, the next wait would end at once on the file left by the first link.
    fs::remove(root / "opened");
    ASSERT_TRUE(window.click("Free EPG List"));
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(root / "opened"); }));
    EXPECT_EQ(test::read_file(root / "opened"), std::string(free_epg_list_address) + "\n");
    EXPECT_FALSE(app().notification);

    // Centred on a wide page.
    const auto m3u = window.find("Free M3U List");
    const auto epg = window.find("Free EPG List");
    ASSERT_TRUE(m3u && epg);
    // The page's content runs from 248 to 1340, so its middle is at 794.
    const float page_left = 218.0f + 30.0f, page_right = 1370.0f - 30.0f;
    // The middle is taken between the outer ends of the two texts and not of the buttons. The
    // texts differ in width, so the tolerance allows anything from 782 to 806.
    EXPECT_NEAR((m3u->min_x + epg->max_x) * 0.5f, (page_left + page_right) * 0.5f, 12.0f);
}

TEST_F(Providers, NarrowPageStartsTheHelpLinksAtTheLeftEdge) {
    // The window is 478 wide; with 248 before the content and 30 after it, 200 remain for the
    // links. The fixture's own window is not used, as this test needs another size.
    toolkit::HeadlessWindow narrow({218 + 60 + 200, 810});
    App a = fresh_app();
    a.page = Page::Providers;
    narrow.start([&](const toolkit::RepaintHandle&) -> std::unique_ptr<toolkit::Application> {
        set_up_fonts_and_theme();
        return std::make_unique<MorvaneApplication>(std::move(a));
    });
    narrow.run_frames(3);
    // The driver gives the text's place; the text is centred in the 114-wide button.
    const auto m3u = narrow.find("Free M3U List");
    ASSERT_TRUE(m3u);
    // Half of the button's spare width lies left of the text. A text 90 wide that starts at 260
    // gives 260 - 12 = 248, which is the expected edge.
    const float button_left = m3u->min_x - (114.0f - (m3u->max_x - m3u->min_x)) * 0.5f;
    EXPECT_NEAR(button_left, 218.0f + 30.0f, 1.5f);
}

TEST_F(Providers, BrowseFillsThePlaylistOrGuideAndIsModalWhileOpen) {
    // The chooser is held open until this file exists, which gives the test time to look at the
    // page in that state.
    const fs::path gate = root / "gate";
    chooser_stub("/home/me/Lists/My List.M3U8", 0, gate);
    start_on(Page::Providers, fresh_app());
    ASSERT_TRUE(window.click(" Browse "));
    ASSERT_TRUE(app().chooser);
    window.run_frames(2);
    EXPECT_TRUE(shows("Choose a file in the window that opened.")) << all_texts();
    // The window takes no input while the chooser is open.
    ASSERT_TRUE(window.click("Dashboard"));
    EXPECT_EQ(app().page, Page::Providers);
    // The form is blank, so a press that got through would write the message checked next. Its
    // absence shows that the click was not taken.
    ASSERT_TRUE(window.click(" Import "));
    EXPECT_FALSE(shows("Enter a playlist address or choose a file."));
    test::write_file(gate, "");
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().provider_form.playlist, "/home/me/Lists/My List.M3U8");
    // The patterns are listed in small and capital letters so that names such as the one picked
    // here, ending in .M3U8, are offered too.
    EXPECT_EQ(test::read_lines(chooser_args),
              (std::vector<std::string>{"--file-selection",
                                        "--file-filter=Playlist | *.m3u *.M3U *.m3u8 *.M3U8 *.txt *.TXT"}));
    window.run_frames(2);
    EXPECT_FALSE(shows("Choose a file in the window that opened.")) << "the overlay is gone";
    ASSERT_TRUE(window.click("Dashboard"));
    EXPECT_EQ(app().page, Page::Dashboard) << "input is taken again";

    window.click("Providers");
    // The stub is replaced by one without a gate, so this chooser answers by itself.
    chooser_stub("/guides/tv.XML.GZ");
    // The second button goes by its own label, since the driver would find the playlist's button
    // first if both had the same text.
    ASSERT_TRUE(window.click("Guide Browse")) << all_texts();
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().provider_form.guide, "/guides/tv.XML.GZ");
    EXPECT_EQ(test::read_lines(chooser_args),
              (std::vector<std::string>{"--file-selection", "--file-filter=XMLTV | *.xml *.XML *.gz *.GZ *.xmltv *.XMLTV"}));
}

TEST_F(Providers, CancelledBrowseChangesNothingAndNoChooserIsNotified) {
    App a = fresh_app();
    a.provider_form.playlist = "kept.m3u";
    start_on(Page::Providers, std::move(a));
    // A chooser closed without a choice is a normal outcome: it leaves the old text in place and
    // raises no error.
    chooser_stub("", 1);
    ASSERT_TRUE(window.click(" Browse "));
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().provider_form.playlist, "kept.m3u");
    EXPECT_FALSE(app().notification);

    // With the stub gone no chooser can be started. Unlike a cancel, this must be told to the
    // user, while the playlist text is again left alone.
    fs::remove(bin / "zenity");
    ASSERT_TRUE(window.click(" Browse "));
    ASSERT_TRUE(wait_for_chooser());
    EXPECT_EQ(app().provider_form.playlist, "kept.m3u");
    // The message is read through this optional on the next line, so the test has to stop here if
    // it is empty.
    ASSERT_TRUE(app().notification);
    EXPECT_EQ(app().notification->message,
              "The file chooser could not be opened: neither zenity nor kdialog was found on PATH");
    EXPECT_TRUE(app().notification->is_error);
    window.run_frames(2);
    EXPECT_TRUE(shows_part("The file chooser could not be opened")) << all_texts();
}

}  // namespace
}  // namespace morvane
