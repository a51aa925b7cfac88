#include "providers/jobs.hpp"

#include <utility>

#include "providers/fetch.hpp"
#include "providers/m3u.hpp"
#include "providers/xmltv.hpp"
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
    return [provider = std::move(provider)]() mutable -> JobResult {
        if (provider.kind == ProviderKind::Xtream) return job::Imported{refresh_xtream_provider(std::move(provider))};
        return job::Imported{refresh_m3u_provider(std::move(provider))};
    };
}

JobFn import_guide_job(std::string address) {
    return [address = std::move(address)]() -> JobResult {
        auto bytes = fetch_source(address, kGuideSeconds);
        if (!bytes) return job::GuideImported{make_error(bytes.error())};
        // The bytes are released before the message goes out; a guide can be large.
        std::string document = std::move(*bytes);
        Result<Guide> guide = parse_xmltv(document);
        std::string().swap(document);
        return job::GuideImported{std::move(guide)};
    };
}

}  // namespace morvane
