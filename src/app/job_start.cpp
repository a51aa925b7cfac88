/*
 * Launches background work for the UI thread: start_job shows the busy text and hands the work to
 * a detached thread, and start_episode_job builds such work for one series.
 */
#include "app/job_start.hpp"

#include <algorithm>
#include "app/text_fill.hpp"
#include <exception>
#include <utility>

namespace morvane {

void start_job(App& app, PendingJob pending) {
    // Set before the thread starts; a refusal takes it back below.
    app.busy = pending.text;
    Status started = spawn_job_thread(app.job_tx, std::move(pending.job), app.repaint);
    if (!started) {
        app.busy.reset();
        app.status = fill("The background task could not be started: {}", started.error());
    }
}

void start_episode_job(App& app, const Series& series) {
    const auto& providers = app.library.providers;
    const auto provider = std::find_if(providers.begin(), providers.end(),
                                       [&](const Provider& p) { return p.id == series.provider_id; });
    if (provider == providers.end()) return;
    // The closure holds copies of the provider and ids, because the library may change or lose the
    // series while the thread runs.
    JobFn job = [provider = *provider, external_id = series.external_id, series_id = series.id]() -> JobResult {
        try {
            return load_series_episodes(provider, external_id, series_id);
        } catch (const std::exception& e) {
            // An episode error goes to the status line only.
            return job::EpisodesLoaded{series_id, make_error(fill("The background task failed: {}", e.what()))};
        }
    };
    start_job(app, PendingJob{"Loading episodes…", std::move(job)});
}

}  // namespace morvane
