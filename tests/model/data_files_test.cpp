// The data folder, the save rule and the load rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include "model/data_files.hpp"
#include "model/files_test_support.hpp"
#include "model/json_fields.hpp"

namespace {

struct Doc {
    std::uint32_t n = 0;
    bool operator==(const Doc&) const = default;
};

}  // namespace

template <>
struct morvane::json::Record<Doc> {
    static constexpr auto fields = std::tuple{field("n", &Doc::n)};
};

namespace {

using morvane::data_dir;
using morvane::load_data_file;
using morvane::save_data_file;
using morvane::test::DataFolderTest;

// Runs the test body inside another current folder, and comes back.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& p) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

TEST(DataDir, FollowsTheEnvironment) {
    DataFolderTest t;
    t.env().set("MORVANE_DATA_DIR", "/srv/TV data");
    EXPECT_EQ(data_dir(), "/srv/TV data");  // exactly as set, no "Morvane" below it

    t.env().set("MORVANE_DATA_DIR", "");
    EXPECT_EQ(data_dir(), "");

    t.env().set("MORVANE_DATA_DIR", nullptr);
    EXPECT_EQ(data_dir(), t.root() / "home" / ".local" / "share" / "Morvane");

    t.env().set("XDG_DATA_HOME", "relative/share");  // ignored: not absolute
    EXPECT_EQ(data_dir(), t.root() / "home" / ".local" / "share" / "Morvane");

    t.env().set("HOME", nullptr);
    EXPECT_EQ(data_dir(), std::filesystem::path(".") / "Morvane");
}

TEST(SaveRule, WritesThroughTheTemporaryFileAndCreatesTheFolder) {
    DataFolderTest t;
    t.env().set("MORVANE_DATA_DIR", (t.root() / "a" / "b").c_str());
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":1}"));
    EXPECT_EQ(DataFolderTest::read(t.root() / "a" / "b" / "doc.json"), "{\"n\":1}");
    EXPECT_FALSE(std::filesystem::exists(t.root() / "a" / "b" / "doc.json.tmp"));
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":2}"));
    EXPECT_EQ(load_data_file<Doc>("doc.json"), Doc{2});
}

TEST(SaveRule, EmptyDataDirUsesBareNamesInTheCurrentFolder) {
    DataFolderTest t;
    std::filesystem::create_directories(t.root() / "cwd");
    ScopedCwd cwd(t.root() / "cwd");
    t.env().set("MORVANE_DATA_DIR", "");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":3}"));
    EXPECT_EQ(DataFolderTest::read(t.root() / "cwd" / "doc.json"), "{\"n\":3}");
    EXPECT_EQ(load_data_file<Doc>("doc.json"), Doc{3});
    // Nothing else appeared: no folder was made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.root() / "cwd"), {}), 1);
}

TEST(SaveRule, NoKnownFolderMeansMorvaneUnderTheCurrentFolder) {
    DataFolderTest t;
    std::filesystem::create_directories(t.root() / "cwd");
    ScopedCwd cwd(t.root() / "cwd");
    t.env().set("MORVANE_DATA_DIR", nullptr);
    t.env().set("XDG_DATA_HOME", nullptr);
    t.env().set("HOME", nullptr);
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    EXPECT_FALSE(std::filesystem::exists(t.root() / "cwd" / "Morvane"));  // a load creates nothing
    ASSERT_TRUE(save_data_file("doc.json", "{}"));
    EXPECT_TRUE(std::filesystem::exists(t.root() / "cwd" / "Morvane" / "doc.json"));
}

TEST(SaveRule, FailuresCarryTheSystemErrorAndKeepTheOldFile) {
    DataFolderTest t;
    // The data folder cannot be made under a plain file.
    t.write(t.root() / "plain", "x");
    t.env().set("MORVANE_DATA_DIR", (t.root() / "plain" / "data").c_str());
    auto st = save_data_file("doc.json", "{}");
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find(" (os error "), std::string::npos) << st.error();

    // A rename over a non-empty folder fails: the new text stays in the temporary file.
    t.env().set("MORVANE_DATA_DIR", t.data().c_str());
    std::filesystem::create_directories(t.data() / "doc.json" / "inside");
    auto renamed = save_data_file("doc.json", "{\"n\":5}");
    ASSERT_FALSE(renamed);
    EXPECT_NE(renamed.error().find(" (os error "), std::string::npos);
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json.tmp"), "{\"n\":5}");
    EXPECT_TRUE(std::filesystem::is_directory(t.data() / "doc.json" / "inside"));

    // Once the obstacle is gone the next save replaces both.
    std::filesystem::remove_all(t.data() / "doc.json");
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":6}"));
    EXPECT_FALSE(std::filesystem::exists(t.data() / "doc.json.tmp"));
    EXPECT_EQ(load_data_file<Doc>("doc.json"), Doc{6});
}

TEST(SaveRule, AFailedTemporaryWriteLeavesTheRealFileWhole) {
    DataFolderTest t;
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":1}"));
    // Something in the way of the temporary file: the write fails before the real file is touched.
    std::filesystem::create_directories(t.data() / "doc.json.tmp" / "inside");
    auto st = save_data_file("doc.json", "{\"n\":2}");
    ASSERT_FALSE(st);
    EXPECT_NE(st.error().find(" (os error "), std::string::npos) << st.error();
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json"), "{\"n\":1}");
    EXPECT_EQ(load_data_file<Doc>("doc.json"), Doc{1});
}

TEST(SaveRule, DataFilesAreReadableByTheUserAlone) {
    DataFolderTest t;
    using std::filesystem::perms;
    auto mode = [](const std::filesystem::path& p) { return std::filesystem::status(p).permissions() & perms::all; };
    ASSERT_TRUE(save_data_file("doc.json", "{}"));
    EXPECT_EQ(mode(t.data() / "doc.json"), perms::owner_read | perms::owner_write);
    // A temporary file left behind by an earlier failure with a wider mode is narrowed too.
    t.write(t.data() / "doc.json.tmp", "old");
    std::filesystem::permissions(t.data() / "doc.json.tmp", perms::owner_read | perms::owner_write |
                                                                perms::group_read | perms::others_read);
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":1}"));
    EXPECT_EQ(mode(t.data() / "doc.json"), perms::owner_read | perms::owner_write);
}

TEST(LoadRule, IsSilentAndAllOrNothing) {
    DataFolderTest t;
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    EXPECT_FALSE(std::filesystem::exists(t.data()));  // no folder made by a load
    t.write(t.data() / "doc.json", "\xEF\xBB\xBF{\"n\":1}");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    t.write(t.data() / "doc.json", "{\"n\":1}\n\n  ");
    EXPECT_EQ(load_data_file<Doc>("doc.json"), Doc{1});
    t.write(t.data() / "doc.json", "{\"n\":1,\"n\":1}");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    // A missing key keeps the initial value.
    t.write(t.data() / "doc.json", "{}");
    EXPECT_EQ(load_data_file<Doc>("doc.json", Doc{9}), Doc{9});
    std::filesystem::remove(t.data() / "doc.json");
    std::filesystem::create_directories(t.data() / "doc.json");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
}

TEST(LoadRule, AnUnreadableFileIsKeptOnceBeforeTheNextSaveReplacesIt) {
    DataFolderTest t;
    t.write(t.data() / "doc.json", "{\"n\": broken");
    t.write(t.data() / "doc.json.unreadable", "an older one");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json"), "{\"n\": broken");  // the load wrote nothing

    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":1}"));
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json.unreadable"), "{\"n\": broken");
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json"), "{\"n\":1}");

    // Only once: later saves leave the kept copy alone.
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":2}"));
    EXPECT_EQ(DataFolderTest::read(t.data() / "doc.json.unreadable"), "{\"n\": broken");

    // A file that loads, or one that is missing, is never kept.
    std::filesystem::remove(t.data() / "doc.json.unreadable");
    EXPECT_TRUE(load_data_file<Doc>("doc.json"));
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":3}"));
    std::filesystem::remove(t.data() / "doc.json");
    EXPECT_FALSE(load_data_file<Doc>("doc.json"));
    ASSERT_TRUE(save_data_file("doc.json", "{\"n\":4}"));
    EXPECT_FALSE(std::filesystem::exists(t.data() / "doc.json.unreadable"));
}

}  // namespace
