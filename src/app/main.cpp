// The morvane program: reads the command line and runs the main window.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/frame.hpp"
#include "app/page.hpp"
#include "platform/process.hpp"
#include "providers/http.hpp"
#include "toolkit/window.hpp"

#if __has_include("assets/morvane_ico.hpp")
#include "assets/morvane_ico.hpp"
#define MORVANE_HAS_ICON 1
#endif

int main(int argc, char** argv) {
    using namespace morvane;
    start_reading_data_files();
    const std::vector<std::string> args(argv, argv + argc);
    const std::optional<std::string> screenshot_path = screenshot_path_from_args(args);
    ignore_broken_pipe_signal();
    http_global_init();

    toolkit::WindowOptions options;
#ifdef MORVANE_HAS_ICON
    options.icon_ico = std::span<const unsigned char>(morvane_ico, morvane_ico_size);
#endif
    if (screenshot_path) {
        options.focused = false;
        options.below = true;
        // The picture of a page at another window size; read in a screenshot run only, so the
        // program's command line stays the two options.
        if (const char* size = std::getenv("MORVANE_SCREENSHOT_SIZE")) {
            if (const std::optional<std::pair<int, int>> wh = window_size_from_text(size)) {
                options.width = std::max(wh->first, options.min_width);
                options.height = std::max(wh->second, options.min_height);
            }
        }
    }
    const int status =
        toolkit::run_app(options, [&](const toolkit::RepaintHandle& ctx) -> std::unique_ptr<toolkit::Application> {
            return create_app(ctx, args, screenshot_path);
        });
    // Download threads are detached and may still be inside libcurl or OpenSSL, and the scheduler
    // thread never ends: leave without running the libraries' exit-time clean-up under their feet.
    // Nothing is saved at exit, and every data file was already written whole.
    std::fflush(nullptr);
    std::_Exit(status);
}
