#include "model/guide_io.hpp"

#include "model/data_files.hpp"
#include "model/json_read.hpp"
#include "model/json_write.hpp"

namespace morvane {

template <>
struct json::Record<Programme> {
    static constexpr auto fields = std::tuple{
        json::field("title", &Programme::title),       json::field("subtitle", &Programme::subtitle),
        json::field("description", &Programme::description), json::field("category", &Programme::category),
        json::field("start", &Programme::start),       json::field("stop", &Programme::stop)};
};

// The two maps are read by the family's map reader: any object, a key repeated inside one map is no
// error and the later member wins.
template <>
struct json::Record<Guide> {
    static constexpr auto fields =
        std::tuple{json::field("names", &Guide::names), json::field("programmes", &Guide::programmes)};
};

namespace {
constexpr std::string_view kGuideFile = "guide.json";
}

std::string guide_to_json(const Guide& guide) { return json::to_json(guide, json::Form::Compact); }

std::optional<Guide> guide_from_json(std::string_view text) { return json::parse_json_text<Guide>(text); }

Status save_guide(const Guide& guide) { return save_data_file(kGuideFile, guide_to_json(guide)); }

Guide load_guide() {
    json::Parser parser;
    return load_guide(parser);
}

Guide load_guide(simdjson::ondemand::parser& parser) {
    return load_data_file<Guide>(parser, kGuideFile).value_or(Guide{});
}

}  // namespace morvane
