#pragma once
// A fresh folder of its own for one test, with the data folder, home and XDG folders inside it
// and the environment pointed there until the object goes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

class DataFolderTest {
public:
    DataFolderTest() : root_(folder_.path()) {
        std::filesystem::create_directories(root_ / "home");
        env_.set("MORVANE_DATA_DIR", (root_ / "data").c_str());
        env_.set("HOME", (root_ / "home").c_str());
        env_.set("XDG_CONFIG_HOME", (root_ / "home" / ".config").c_str());
        env_.set("XDG_DATA_HOME", (root_ / "home" / ".local" / "share").c_str());
    }
    DataFolderTest(const DataFolderTest&) = delete;
    DataFolderTest& operator=(const DataFolderTest&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    ScopedEnv& env() { return env_; }

    void write(const std::filesystem::path& path, const std::string& bytes) const {
        std::filesystem::create_directories(path.parent_path());
        write_file(path, bytes);
    }
    static std::optional<std::string> read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempFolder folder_{"morvane-files"};
    std::filesystem::path root_;
    ScopedEnv env_;
};

}  // namespace morvane::test
