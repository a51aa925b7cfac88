/*
 * Leads a test's environment into a folder of its own: construction creates home, points HOME at
 * it and clears both XDG variables, and the test then changes variables or writes files from
 * there.
 */
#pragma once
// A fresh folder per test with HOME and the XDG folders inside it; the old environment comes back.
#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

class HomeFolder {
public:
    HomeFolder() : root_(folder_.path()) {
        std::filesystem::create_directories(root_ / "home");
        set("HOME", (root_ / "home").c_str());
        set("XDG_CONFIG_HOME", nullptr);
        set("XDG_DATA_HOME", nullptr);
    }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

    void set(const std::string& name, const char* value) { env_.set(name, value); }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path home() const { return root_ / "home"; }
    void write(const std::filesystem::path& p, const std::string& bytes) const {
        std::filesystem::create_directories(p.parent_path());
        write_file(p, bytes);
    }

private:
    // The order matters: root_ is initialised from folder_, and env_, declared last, is destroyed
    // before the folder its values name.
    TempFolder folder_{"morvane-platform"};
    std::filesystem::path root_;
    ScopedEnv env_;
};

}  // namespace morvane::test
