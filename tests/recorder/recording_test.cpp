/*
 * Runs start_recording_at and the stop functions against shell-script stubs and checks the error
 * texts, file names, command line and clean-up. The start time is an argument, so names and
 * planned ends are fixed. Where a test needs a program it writes the stub before starting, because
 * PATH holds nothing but the test's bin folder, and then waits for the process or kills it. Where
 * the error line matters, the list sits in a RecorderShared, whose mutex must be free again before
 * wait_all_ended, which locks it.
 */
#include "recorder/recording.hpp"

#include "model/settings_io.hpp"
#include "recorder/ffmpeg.hpp"
#include "recorder_test_support.hpp"

namespace morvane {
namespace {

using namespace test;

class Recording : public RecorderTest {};

// File names below begin with "2024-05-01 2000" because of this value, and a planned end is this
// time plus the seconds asked for.
const LocalDateTime may_first_20h = local(2024, 5, 1, 20, 0);

// Some inputs break two rules at once, so the text that comes back shows which check runs first. A
// blank address on busy channel 7 gets the address text, and zero seconds without FFmpeg gets the
// time text.
TEST_F(Recording, ChecksComeInOrderWithTheirTexts) {
    std::vector<ActiveRecording> recs;
    // Filling in the channel id is enough, since the duplicate check goes by channel: the second
    // case has another address and is still refused.
    ActiveRecording busy;
    busy.channel_id = 7;
    recs.push_back(std::move(busy));
    struct Case {
        const char* shows;
        std::uint64_t channel;
        std::string url;
        std::int64_t seconds;
        std::string expected;
    };
    // No FFmpeg on PATH: every check before the search still answers first.
    const Case cases[] = {
        {"blank address beats already recording", 7, "   ", 60, "This channel has no stream URL."},
        {"already recording, whatever the address", 7, "http://other/x.ts", 60, "This channel is already being recorded."},
        {"no time left, before FFmpeg is looked for", 8, "http://h/x.ts", 0, "The recording time has already passed."},
        {"negative seconds", 8, "http://h/x.ts", -5, "The recording time has already passed."},
        {"no FFmpeg anywhere", 8, "http://h/x.ts", 60, ffmpeg_not_found_text},
    };
    for (const auto& c : cases) {
        auto r = start_recording_at(recs, c.channel, "News", c.url, c.seconds, "", dir().string(), std::nullopt, may_first_20h);
        ASSERT_FALSE(r.ok()) << c.shows;
        EXPECT_EQ(r.error(), c.expected) << c.shows;
    }
    // The last case takes its expected text from this same constant, so the length is pinned as
    // well. Rewording the text to another length means changing this number.
    EXPECT_EQ(std::string(ffmpeg_not_found_text).size(), 121u);
    // A refused start adds no entry; this one is the busy recording from above.
    EXPECT_EQ(recs.size(), 1u);
}

TEST_F(Recording, FolderThatCannotBeCreated) {
    // A working stub is in place so that a missing FFmpeg cannot be the reason for the refusal.
    write_ffmpeg({});
    // A regular file stands where a parent folder is needed, so "file/sub" cannot be created,
    // whatever rights the user has.
    std::ofstream(dir() / "file") << "x";
    std::vector<ActiveRecording> recs;
    auto r = start_recording_at(recs, 1, "News", "http://h/x.ts", 60, "", (dir() / "file" / "sub").string(), std::nullopt,
                                may_first_20h);
    ASSERT_FALSE(r.ok());
    // rfind with position 0 tests for a prefix. The system's own wording in the middle varies, so
    // it is left out of the checks.
    EXPECT_EQ(r.error().rfind("Could not create the recording folder: ", 0), 0u) << r.error();
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
}

TEST_F(Recording, StartFailureRemovesTheReservedFile) {
    // Executable, but with an interpreter that does not exist: found, yet it cannot be started.
    write_script(bin() / "ffmpeg", "");
    // Reopening the script replaces its contents but keeps its permissions. The temporary stream
    // closes at the end of the statement, so the file is complete before the start is tried.
    std::ofstream(bin() / "ffmpeg") << "#!/nonexistent/interpreter\n";
    std::vector<ActiveRecording> recs;
    auto r = start_recording_at(recs, 1, "News", "http://h/x.ts", 60, "", (dir() / "out").string(), std::nullopt,
                                may_first_20h);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("FFmpeg could not be started: ", 0), 0u) << r.error();
    EXPECT_TRUE(fs::exists(dir() / "out"));  // the folder stays
    // The output file is created before the program is launched, to hold its name. After a failed
    // launch it must go again, or an empty recording would be left behind.
    EXPECT_TRUE(fs::is_empty(dir() / "out"));
    EXPECT_TRUE(recs.empty());
}

TEST_F(Recording, ExactArgumentsNameAndRecord) {
    write_ffmpeg({.bytes = 10, .error_lines = {}, .seconds = 0, .exit_code = 0});
    std::vector<ActiveRecording> recs;
    const fs::path out = dir() / "rec";
    // Two inputs are changed on the way: the blanks around the address are gone in the argument
    // list below, and the colon in the channel name becomes "_" in the file name but stays in
    // channel_name.
    auto r = start_recording_at(recs, 3, "News 24: HD", "  http://h/live/u/p/3.ts ", 3900, "Late News", out.string(), 42,
                                may_first_20h);
    ASSERT_TRUE(r.ok()) << r.error();
    const fs::path expected = out / "2024-05-01 2000 - News 24_ HD - Late News.ts";
    EXPECT_EQ(*r, expected.string());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].timer_id, 42u);
    EXPECT_EQ(recs[0].channel_id, 3u);
    EXPECT_EQ(recs[0].channel_name, "News 24: HD");
    EXPECT_EQ(recs[0].title, "Late News");
    EXPECT_EQ(recs[0].start, may_first_20h);
    // 3900 seconds are 1 hour 5 minutes, so 20:00 becomes 21:05.
    EXPECT_EQ(recs[0].planned_end, local(2024, 5, 1, 21, 5));
    EXPECT_FALSE(recs[0].stopping);
    // The stub writes its argument file before it exits, so the file is complete once the process
    // has ended.
    ASSERT_TRUE(recs[0].process->wait(std::chrono::milliseconds(20000)).ok());
    // The order matters to the helpers: the stub writes to the last argument, and the scheduler
    // tests read the seconds from index 7.
    EXPECT_EQ(read_lines(args_file()),
              (std::vector<std::string>{"-hide_banner", "-loglevel", "warning", "-y", "-i", "http://h/live/u/p/3.ts", "-t",
                                        "3900", "-map", "0", "-c", "copy", expected.string()}));

    // The same minute, channel and title on another channel id: a numbered sibling, reserved at once.
    auto second = start_recording_at(recs, 4, "News 24: HD", "http://h/x.ts", 60, "Late News", out.string(), std::nullopt,
                                     may_first_20h);
    ASSERT_TRUE(second.ok()) << second.error();
    // FFmpeg runs with "-y" and would overwrite a file without asking, so two recordings must not
    // get the same path.
    EXPECT_EQ(*second, (out / "2024-05-01 2000 - News 24_ HD - Late News (2).ts").string());
    auto third = start_recording_at(recs, 5, "News 24: HD", "http://h/x.ts", 60, "Late News", out.string(), std::nullopt,
                                    may_first_20h);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(*third, (out / "2024-05-01 2000 - News 24_ HD - Late News (3).ts").string());
    stop_all_recordings(recs);
}

TEST_F(Recording, TitleAndFolderForms) {
    write_ffmpeg({});
    struct Case {
        const char* shows;
        std::string title;
        std::string folder;  // relative to the test folder; "" means blank
        fs::path expected;
    };
    // This has to be read inside the test, after SetUp has changed the environment. A constant at
    // namespace level would be set before that and name the real user's folder.
    const fs::path def = fs::path(default_settings().recording_folder);
    // A title of blanks drops out together with its separator. "..." still counts as a title and
    // is then cleaned to nothing, which leaves "News - .ts".
    const Case cases[] = {
        {"blank title: two parts", "   ", "a", dir() / "a" / "2024-05-01 2000 - News.ts"},
        {"dots title: three parts, empty title part", "...", "b", dir() / "b" / "2024-05-01 2000 - News - .ts"},
        {"folder with blanks around is used as it is", "T", " c ", dir() / " c " / "2024-05-01 2000 - News - T.ts"},
    };
    std::uint64_t id = 1;
    for (const auto& c : cases) {
        std::vector<ActiveRecording> recs;
        auto r = start_recording_at(recs, id++, "News", "http://h/x.ts", 60, c.title, (dir() / c.folder).string(),
                                    std::nullopt, may_first_20h);
        ASSERT_TRUE(r.ok()) << c.shows << ": " << r.error();
        EXPECT_EQ(*r, c.expected.string()) << c.shows;
        stop_all_recordings(recs);
    }
    // A very long title still gives a name the file system takes.
    {
        std::vector<ActiveRecording> long_recs;
        auto r = start_recording_at(long_recs, 20, "News", "http://h/x.ts", 60, std::string(300, 't'),
                                    (dir() / "d").string(), std::nullopt, may_first_20h);
        ASSERT_TRUE(r.ok()) << r.error();
        // Common Linux file systems take at most 255 bytes for one name. The 300 letters plus
        // date, channel and ending would be too long, so the name has to be cut.
        EXPECT_LE(fs::path(*r).filename().string().size(), 255u);
        EXPECT_TRUE(fs::exists(*r));
        stop_all_recordings(long_recs);
    }
    // A blank folder means the default recording folder (under the test's HOME).
    std::vector<ActiveRecording> recs;
    auto r = start_recording_at(recs, 9, "News", "http://h/x.ts", 60, "", "  ", std::nullopt, may_first_20h);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (def / "2024-05-01 2000 - News.ts").string());
    EXPECT_EQ(def.string().rfind(dir().string(), 0), 0u) << def;
    stop_all_recordings(recs);
}

TEST_F(Recording, ErrorTailKeepsTheLastNonBlankLineWithOnlyTheServerOfTheAddress) {
    // The path of this address holds a user name and a password. They must not reach the stored
    // error text, which keeps scheme, host and port.
    const std::string url = "http://srv:8080/live/alice/s3cret/55.ts";
    write_ffmpeg({.bytes = 0,
                  .error_lines = {"first", "[http @ 0x1] HTTP error 404 Not Found", url + ": Server returned 404 Not Found",
                                  "   ", ""},
                  .seconds = 0,
                  .exit_code = 1});
    RecorderShared shared;
    {
        // The lock ends with this block because wait_all_ended takes the same mutex.
        std::lock_guard lock(shared.mutex);
        ASSERT_TRUE(start_recording_at(shared.recordings, 1, "News", url, 60, "", dir().string(), std::nullopt, may_first_20h)
                        .ok());
    }
    wait_all_ended(shared);
    std::lock_guard lock(shared.mutex);
    // The line has a mutex of its own. wait_all_ended holds shared.mutex while it waits for the
    // reader, so a reader that needed that one could not finish.
    std::lock_guard tail_lock(shared.recordings[0].last_error->mutex);
    EXPECT_EQ(shared.recordings[0].last_error->text, "http://srv:8080: Server returned 404 Not Found");
}

TEST_F(Recording, BlankLinesOnlyLeaveTheTailEmpty) {
    write_ffmpeg({.bytes = 0, .error_lines = {" ", "\t", ""}, .seconds = 0, .exit_code = 1});
    RecorderShared shared;
    {
        std::lock_guard lock(shared.mutex);
        ASSERT_TRUE(start_recording_at(shared.recordings, 1, "News", "http://h/x.ts", 60, "", dir().string(), std::nullopt,
                                       may_first_20h)
                        .ok());
    }
    wait_all_ended(shared);
    std::lock_guard lock(shared.mutex);
    // With no tail to show, the scheduler reports its general text, "Nothing was recorded (the
    // stream could not be read)."
    EXPECT_EQ(shared.recordings[0].last_error->text, "");
}

TEST_F(Recording, StopAllKillsWaitsAndEmptiesTheList) {
    // The stub sleeps for 60 seconds, so a process found ended below was ended by the stop and not
    // by itself.
    write_ffmpeg({.bytes = 10, .error_lines = {}, .seconds = 60, .exit_code = 0});
    RecorderShared shared;
    std::vector<std::shared_ptr<Process>> procs;
    // Held to the end of the test: the start and stop functions get just the list, so guarding it
    // is the caller's job.
    std::lock_guard lock(shared.mutex);
    for (std::uint64_t id = 1; id <= 3; ++id) {
        ASSERT_TRUE(start_recording_at(shared.recordings, id, "C" + std::to_string(id), "http://h/x.ts", 600, "",
                                       dir().string(), std::nullopt, may_first_20h)
                        .ok());
        // The list drops its entries on stop; this second reference keeps the process available
        // for the last check.
        procs.push_back(shared.recordings.back().process);
    }
    stop_all_recordings(shared.recordings);
    EXPECT_TRUE(shared.recordings.empty());
    EXPECT_TRUE(shared.messages.empty());
    // try_wait does not block, so a result here means the stop had already waited for the process
    // to exit.
    for (auto& p : procs) EXPECT_TRUE(p->try_wait().has_value());
}

TEST_F(Recording, SingleStopMarksAndKillsWithoutRemoving) {
    write_ffmpeg({.bytes = 10, .error_lines = {}, .seconds = 60, .exit_code = 0});
    RecorderShared shared;
    std::lock_guard lock(shared.mutex);
    ASSERT_TRUE(start_recording_at(shared.recordings, 5, "C", "http://h/x.ts", 600, "", dir().string(), std::nullopt,
                                   may_first_20h)
                    .ok());
    EXPECT_FALSE(stop_channel_recording(shared.recordings, 6));
    EXPECT_TRUE(stop_channel_recording(shared.recordings, 5));
    // The entry stays, marked as stopping, so that a later scheduler_pass can reap it and report
    // "Stopped early." instead of a stream that broke off.
    ASSERT_EQ(shared.recordings.size(), 1u);
    EXPECT_TRUE(shared.recordings[0].stopping);
    EXPECT_TRUE(shared.recordings[0].process->wait(std::chrono::milliseconds(20000)).ok());
}

}  // namespace
}  // namespace morvane
