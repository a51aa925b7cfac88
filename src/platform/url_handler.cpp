#include "platform/url_handler.hpp"

#include <system_error>
#include <vector>

#include "platform/process.hpp"

namespace morvane {
namespace {

Status open_with_handler(const std::string& argument) {
    const std::optional<std::filesystem::path> handler = find_on_path("xdg-open");
    if (!handler) return make_error("xdg-open was not found on PATH");
    return spawn_detached(*handler, std::vector<std::string>{argument});
}

}  // namespace

Status open_url(const std::string& address) { return open_with_handler(address); }

Status open_folder(const std::filesystem::path& folder) {
    // xdg-open takes any argument that starts with "-" for an option; an absolute path never does.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    return open_with_handler(ec ? folder.string() : absolute.string());
}

}  // namespace morvane
