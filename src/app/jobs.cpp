#include "app/jobs.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace morvane {

void run_job_thread(JobSender sender, JobFn job, std::function<void()> repaint) {
    JobResult result = job();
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
