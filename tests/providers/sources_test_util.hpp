#pragma once
// Helpers shared by the source, playlist and guide tests: a local HTTP server on a port chosen at
// run time, a fresh temporary folder per test, gzip members and fixture files.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/files.hpp"
#include "support/gzip.hpp"
#include "support/local_server.hpp"
#include "support/temp_folder.hpp"

namespace morvane::test {

class TempDir {
public:
    const std::filesystem::path& path() const { return folder_.path(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        auto p = path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

private:
    TempFolder folder_{"morvane-sources"};
};

inline std::string fixture(const std::string& relative) {
    return read_file(std::filesystem::path(MORVANE_FIXTURES_DIR) / relative);
}

}  // namespace morvane::test
