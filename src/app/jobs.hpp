#pragma once
// The job channel and the job threads. A job thread owns a sender clone, its work and a repaint
// handle, never the App; it sends one JobResult, asks for a repaint and ends. None is joined.
#include <functional>
#include <string>

#include "common/channel.hpp"
#include "common/result.hpp"
#include "model/library.hpp"
#include "providers/job_result.hpp"
#include "providers/jobs.hpp"

namespace morvane {

using JobSender = ChannelSender<JobResult>;
using JobReceiver = ChannelReceiver<JobResult>;
using JobChannel = ChannelEnds<JobResult>;

inline JobChannel make_job_channel() { return make_channel<JobResult>(); }

// The body of a job thread: runs the job once, sends its result (dropped when nobody listens any
// more) and asks for a repaint. A job that throws sends an error result in its place.
void run_job_thread(JobSender sender, JobFn job, std::function<void()> repaint);

// Starts run_job_thread on a detached thread. The error text when the system refuses the thread.
Status spawn_job_thread(JobSender sender, JobFn job, std::function<void()> repaint);

}  // namespace morvane
