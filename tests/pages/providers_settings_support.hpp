#pragma once
// Shared pieces of the Providers and Settings page tests: the shell's real frame in a headless
// window on one page, a folder of stub programs as the whole PATH, and waiting for jobs and
// choosers while frames run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/headless_shell_support.hpp"
#include "support/stub_program.hpp"
#include "support/wait.hpp"

namespace morvane::test {

class PageTest : public HeadlessShellTest {
protected:
    void SetUp() override {
        HeadlessShellTest::SetUp();
        std::filesystem::create_directories(bin);
        // Only the stubs: no real chooser, player or browser can answer a test.
        env.set("PATH", bin.c_str());
    }

    void start_on(Page page, App app) {
        app.page = page;
        start(std::move(app));
    }

    // Runs frames until the background job's result has been applied (busy cleared).
    bool wait_for_job() {
        return wait_until([&] {
            window.run_frame();
            return !app().busy;
        });
    }
    // Runs frames until the open chooser has answered and its answer was taken.
    bool wait_for_chooser() {
        return wait_until([&] {
            window.run_frame();
            return !app().chooser;
        });
    }

    // A stub chooser (zenity) that lists its arguments to `chooser_args`, then prints `output`
    // and ends with `status`; with a gate, it first waits until the gate file exists.
    void chooser_stub(const std::string& output, int status = 0, const std::filesystem::path& gate = {}) {
        std::string body = list_arguments_to(chooser_args);
        if (!gate.empty()) body += "while [ ! -e " + shell_quote(gate.string()) + " ]; do /bin/sleep 0.02; done\n";
        body += "printf '%s\\n' " + shell_quote(output) + "\nexit " + std::to_string(status) + "\n";
        write_script(bin / "zenity", body);
    }

    bool shows_starting(std::string_view text) const {
        const auto texts = window.visible_texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(text); });
    }

    std::filesystem::path bin = root_bin();
    std::filesystem::path chooser_args = bin.parent_path() / "chooser-args";

private:
    std::filesystem::path root_bin() const { return folder_.path() / "bin"; }
};

}  // namespace morvane::test
