// The FFmpeg line follows the file system on every call.
#include <gtest/gtest.h>

#include <imgui.h>

#include "pages/settings.hpp"
#include "support/scoped_env.hpp"
#include "support/stub_program.hpp"
#include "support/temp_folder.hpp"

using namespace morvane;

TEST(FfmpegStatusLabel, NamesTheFoundProgramInGreyOrAdvisesInRed) {
    test::TempFolder folder;
    test::ScopedEnv env;
    // PATH is cut down to one empty folder, so an FFmpeg installed on the machine's own PATH
    // cannot be found.
    env.set("PATH", folder.path().c_str());
    StyledLabel missing = ffmpeg_status_label();
    EXPECT_EQ(missing.text,
              "FFmpeg: Not found. Put ffmpeg.exe beside this program or add FFmpeg to PATH before recording.");
    EXPECT_EQ(missing.colour, IM_COL32(229, 72, 72, 255));
    EXPECT_EQ(missing.size, 11.0f);

    // The program appears between two calls while PATH stays the same, so a remembered first
    // answer would fail the checks below.
    test::write_script(folder.path() / "ffmpeg", "exit 0\n");
    StyledLabel found = ffmpeg_status_label();
    EXPECT_EQ(found.text, "FFmpeg: " + (folder.path() / "ffmpeg").string());
    EXPECT_EQ(found.colour, IM_COL32(170, 170, 170, 255));
}
