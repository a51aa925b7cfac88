// The built program itself: a screenshot run under X, and a start without any display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_test_support.hpp"
#include "platform/process.hpp"
#include "support/process_output.hpp"
#include "support/x_server.hpp"
#include "toolkit/image.hpp"

namespace morvane {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path program = MORVANE_BINARY_DIR "/morvane";

using test::read_all;

using test::XServer;

class Program : public test::TempHome {
protected:
    struct Run {
        int status = -1;
        std::string err;
    };
    Run run(const std::vector<std::string>& args) {
        // Under the sanitizer build the fontconfig and OpenGL driver libraries keep a few
        // allocations to the end of the process; the shell's own code is leak-checked in process
        // by the headless tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        auto started = Process::start(program, args, StdStreams{StdStream::Null, StdStream::Null, StdStream::Pipe});
        EXPECT_TRUE(started.ok()) << (started ? "" : started.error());
        if (!started) return {};
        Run result;
        result.err = read_all((*started)->take_stderr());
        Result<int> status = (*started)->wait(120s);
        EXPECT_TRUE(status.ok()) << "the program did not end";
        if (!status) (void)(*started)->kill();
        result.status = status ? *status : -1;
        return result;
    }
};

TEST_F(Program, ScreenshotRunWritesTheWindowImageAndLeavesTheDataAlone) {
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "no X server";
    setenv("DISPLAY", x.display().c_str(), 1);

    // Data files the run must not touch, a timer that would be due (no scheduler may run).
    std::filesystem::create_directories(data);
    const std::string library = R"({"next_id":1,"providers":[],"categories":[],"channels":[],"movies":[],"series":[],"favorites":[]})";
    // A once timer long past: a scheduler pass would mark it missed and rewrite the file.
    const std::string timers = R"({
  "next_id": 1,
  "timers": [
    {
      "id": 1,
      "channel_id": 42,
      "channel_name": "BBC One",
      "stream_url": "http://example.invalid/live/42.ts",
      "title": "News",
      "start": "2020-03-14T20:15:00",
      "minutes": 30,
      "repeat": "Once",
      "pad_before": 2,
      "pad_after": 5,
      "enabled": true,
      "status": "Scheduled",
      "message": "",
      "last_file": ""
    }
  ]
})";
    test::write_file(data / "library.json", library);
    test::write_file(data / "timers.json", timers);
    test::write_file(data / "guide.json", "not json at all");
    const auto before = std::filesystem::last_write_time(data / "library.json");

    const std::filesystem::path shot = root / "shots" / "main.PNG";
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const Run r = run({"--screenshot", shot.string()});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::string bytes = test::read_file(shot);
    Result<toolkit::Image> image =
        toolkit::decode_image(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(image.ok()) << "no PNG at " << shot;
    EXPECT_EQ(image->width, 1370);
    EXPECT_EQ(image->height, 810);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");

    // The look of the frame: the side panel's fill, the page area's fill, the navigation buttons,
    // and the separator between "Providers" and "Dashboard" as one row of its own colour.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * image->width + x) * 4;
        return std::vector<int>{image->rgba[at], image->rgba[at + 1], image->rgba[at + 2]};
    };
    EXPECT_EQ(pixel(5, 400), (std::vector<int>{0x16, 0x16, 0x16}));
    EXPECT_EQ(pixel(700, 700), (std::vector<int>{0x25, 0x25, 0x25})) << "below the Dashboard's lists";
    int button_rows = 0, separator_rows = 0;
    for (int y = 80; y < 600; ++y) {
        if (pixel(60, y) == std::vector<int>{221, 221, 221}) ++button_rows;
        if (pixel(60, y) == std::vector<int>{160, 160, 160}) ++separator_rows;
    }
    EXPECT_EQ(separator_rows, 1);
    EXPECT_GE(button_rows, 11 * 28) << "eleven buttons of 32 points, borders aside";
    EXPECT_EQ(pixel(17, 112), (std::vector<int>{0x16, 0x16, 0x16})) << "the buttons start 18 points in";
    EXPECT_EQ(pixel(18, 112), (std::vector<int>{150, 150, 150})) << "with their border";

    EXPECT_EQ(test::read_file(data / "library.json"), library);
    EXPECT_EQ(test::read_file(data / "timers.json"), timers);
    EXPECT_EQ(test::read_file(data / "guide.json"), "not json at all");
    EXPECT_EQ(std::filesystem::last_write_time(data / "library.json"), before);
    std::vector<std::string> data_files;
    for (const auto& entry : std::filesystem::directory_iterator(data)) data_files.push_back(entry.path().filename());
    std::sort(data_files.begin(), data_files.end());
    EXPECT_EQ(data_files, (std::vector<std::string>{"guide.json", "library.json", "timers.json"}));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        EXPECT_NE(entry.path().extension(), ".ini") << entry.path();
    }
}

// A data folder whose first channel, film and series and the programme on air carry names,
// titles, plots and descriptions of 20,000 and of 1,000,000 bytes: each page that shows them opens
// in the real window and writes its picture, where such texts once ended the program in ImGui's
// vertex-index assertion on every start.
TEST_F(Program, PagesWithHugeProviderTextsOpenInTheWindow) {
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "no X server";
    setenv("DISPLAY", x.display().c_str(), 1);
    for (const char* length : {"20000", "1000000"}) {
        std::filesystem::remove_all(data);
        auto filled = Process::start(MORVANE_BINARY_DIR "/fill_data_folder", {data.string(), "--long-texts", length},
                                     StdStreams{StdStream::Null, StdStream::Null, StdStream::Null});
        ASSERT_TRUE(filled.ok());
        const Result<int> filled_status = (*filled)->wait(120s);
        ASSERT_TRUE(filled_status.ok() && *filled_status == 0) << length;
        for (const char* page : {"live", "movies", "series", "guide", "dashboard", "favorites", "timers", "downloads"}) {
            const std::filesystem::path shot = root / (std::string(page) + "-" + length + ".png");
            const Run r = run({"--page", page, "--screenshot", shot.string()});
            EXPECT_EQ(r.status, 0) << page << " " << length << ": " << r.err;
            EXPECT_TRUE(std::filesystem::exists(shot)) << page << " " << length;
        }
    }
}

TEST_F(Program, ScreenshotToAnUnknownFormatStillEnds) {
    XServer x;
    ASSERT_FALSE(x.display().empty()) << "no X server";
    setenv("DISPLAY", x.display().c_str(), 1);
    const Run r = run({"--page", "guide", "--screenshot", (root / "shot.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(root / "shot.txt"));
}

TEST_F(Program, WithoutADisplayItReportsTheErrorAndExitsWithOne) {
    setenv("DISPLAY", ":987654", 1);
    unsetenv("WAYLAND_DISPLAY");
    const Run r = run({"--screenshot", (root / "never.png").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error: ")) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(root / "never.png"));
}

}  // namespace
}  // namespace morvane
