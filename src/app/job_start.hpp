#pragma once
// Starting background jobs from the page router. One busy text serves all jobs: each start
// replaces it and the first result of any kind clears it.
#include "app/app.hpp"

namespace morvane {

// Sets the busy text and starts a detached thread running the job. When the system refuses the
// thread, the busy text is cleared again and the error goes on the status line.
void start_job(App& app, PendingJob pending);

// "Load episodes": a thread running load_series_episodes for the series with a copy of its
// provider; nothing at all when the provider is no longer in the library.
void start_episode_job(App& app, const Series& series);

}  // namespace morvane
