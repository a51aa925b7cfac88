#pragma once
// The shell's real frame in a headless window, for tests that click through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/frame.hpp"
#include "app_test_support.hpp"
#include "toolkit/headless.hpp"

namespace morvane::test {

class HeadlessShellTest : public TempHome {
protected:
    void start(App app) {
        window.start([&](const toolkit::RepaintHandle&) -> std::unique_ptr<toolkit::Application> {
            set_up_fonts_and_theme();
            return std::make_unique<MorvaneApplication>(std::move(app));
        });
        window.run_frames(2);  // a new small window is measured in its first frame
    }
    App& app() { return static_cast<MorvaneApplication*>(window.app())->app(); }
    bool shows(std::string_view text) const {
        const auto texts = window.visible_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The driver joins texts drawn side by side on one baseline (the busy and status texts of the
    // status bar), so this looks inside each drawn text.
    bool shows_part(std::string_view text) const {
        const auto texts = window.visible_texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(text) != t.npos; });
    }
    std::string all_texts() const {
        std::string s;
        for (const auto& t : window.visible_texts()) s += "'" + t + "' ";
        return s;
    }

    toolkit::HeadlessWindow window;
};

}  // namespace morvane::test
