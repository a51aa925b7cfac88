#include "app/jobs.hpp"

#include "app/text_fill.hpp"

#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace morvane {

void run_job_thread(JobSender sender, JobFn job, std::function<void()> repaint) {
    // An exception must not end the program from a detached thread (a huge playlist can run out
    // of memory). Every Providers job reports an error the same way, on the status line and in
    // the provider form, so the LoginTested form of it serves them all; it clears the busy text.
    JobResult result = [&]() -> JobResult {
        try {
            return job();
        } catch (const std::exception& e) {
            return job::LoginTested{make_error(fill("The background task failed: {}", e.what()))};
        }
    }();
    job = nullptr;  // the job's own storage goes before the result travels
    sender.send(std::move(result));
    if (repaint) repaint();
}

Status spawn_job_thread(JobSender sender, JobFn job, std::function<void()> repaint) {
    try {
        std::thread(run_job_thread, std::move(sender), std::move(job), std::move(repaint)).detach();
    } catch (const std::system_error& e) {
        return make_error(e.what());
    }
    return {};
}

}  // namespace morvane
