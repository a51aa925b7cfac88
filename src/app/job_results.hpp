#pragma once
// Applying the background jobs' results on the UI thread, at the start of each frame.
#include "app/app.hpp"

namespace morvane {

// Clears the busy text, then applies one result: an import replaces the provider's content and
// saves the library (and the guide it brought), a guide import merges and re-indexes the guide,
// loaded episodes are kept by series id; every outcome ends on the status line.
void apply_job_result(App& app, JobResult result);

// Takes every waiting result, in arrival order, without blocking, and applies each.
void drain_job_results(App& app);

}  // namespace morvane
