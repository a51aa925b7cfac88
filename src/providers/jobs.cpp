/*
 * Wraps each provider operation in a closure that owns its input, so the work starts when the job
 * is called, not when it is built. Failures travel inside the returned JobResult.
 */
#include "providers/jobs.hpp"

#include <utility>

#include "providers/fetch.hpp"
#include "providers/m3u.hpp"
#include "providers/xtream.hpp"
#include "providers/xtream_catalogue.hpp"

namespace morvane {

namespace {
constexpr std::uint64_t kGuideSeconds = 300;
}

JobFn test_login_job(Provider provider) {
    return [provider = std::move(provider)]() -> JobResult {
        return job::LoginTested{check_xtream_account(provider)};
    };
}

JobFn import_provider_job(Provider provider) {
    // mutable lets the provider be moved out of the closure, so a second call would import from a
    // moved-from value.
    return [provider = std::move(provider)]() mutable -> JobResult {
        if (provider.kind == ProviderKind::Xtream) return job::Imported{refresh_xtream_provider(std::move(provider))};
        return job::Imported{refresh_m3u_provider(std::move(provider))};
    };
}

JobFn import_guide_job(std::string address) {
    return [address = std::move(address)]() -> JobResult {
        Result<Guide> guide = fetch_guide(address, kGuideSeconds);
        return job::GuideImported{std::move(guide)};
    };
}

}  // namespace morvane
