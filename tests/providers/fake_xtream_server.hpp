#pragma once
// A stand-in Xtream Codes server on 127.0.0.1 (port chosen at run time) for tests and benchmarks:
// player_api.php by action, xmltv.php, under an optional path prefix. Every request is recorded so a
// test can check what was asked (raw query, user agent, accepted encodings).
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/library.hpp"
#include "support/gzip.hpp"
#include "support/local_server.hpp"

namespace morvane::testing {

struct FakeAnswer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    bool gzip = false;  // sent with "Content-Encoding: gzip"
    // When set, the whole body's length is announced but the connection closes after this many
    // bytes, so the client fails while reading the body.
    std::optional<std::size_t> cut_after;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct RecordedRequest {
    std::string path;
    std::string query;  // the raw text after "?", still percent-encoded
    httplib::Params params;
    std::string user_agent;
    std::string accept_encoding;

    std::string param(const std::string& key) const {
        auto it = params.find(key);
        return it == params.end() ? std::string() : it->second;
    }
};

inline std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline FakeAnswer fake_answer(int status, std::string body, std::string content_type = "application/json") {
    FakeAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.content_type = std::move(content_type);
    return a;
}
inline FakeAnswer json_answer(std::string body) { return fake_answer(200, std::move(body)); }

// An Xtream Codes provider of the given server address, as the Providers form would make it.
inline Provider xtream_provider(std::string base_url, std::string username = "user", std::string password = "pass",
                                std::uint64_t id = 7) {
    Provider p;
    p.id = id;
    p.name = "Test";
    p.kind = ProviderKind::Xtream;
    p.base_url = std::move(base_url);
    p.username = std::move(username);
    p.password = std::move(password);
    p.enabled = true;
    return p;
}

class FakeXtreamServer {
public:
    // A good account answer and empty lists until told otherwise; the guide is a small XMLTV file.
    explicit FakeXtreamServer(std::string prefix = "") : prefix_(std::move(prefix)) {
        answers_[""] = json_answer(
            R"({"user_info":{"auth":1,"status":"Active","exp_date":null,"active_cons":"0","max_connections":"1"},)"
            R"("server_info":{"url":"127.0.0.1"}})");
        for (const char* action : {"get_live_categories", "get_vod_categories", "get_series_categories",
                                   "get_live_streams", "get_vod_streams", "get_series"}) {
            answers_[action] = json_answer("[]");
        }
        guide_ = fake_answer(200, kSmallGuide, "application/xml");

        http_.server.Get(prefix_ + "/player_api.php", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            const std::string action = req.get_param_value("action");
            std::lock_guard lock(mutex_);
            if (action == "get_series_info") {
                auto it = series_info_.find(req.get_param_value("series_id"));
                if (it != series_info_.end()) return send(res, it->second);
            }
            auto it = answers_.find(action);
            send(res, it != answers_.end() ? it->second : fake_answer(404, "not found", "text/plain"));
        });
        http_.server.Get(prefix_ + "/xmltv.php", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::lock_guard lock(mutex_);
            send(res, guide_);
        });
        http_.server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::lock_guard lock(mutex_);
            auto it = paths_.find(req.path);
            send(res, it != paths_.end() ? it->second : fake_answer(404, "not found", "text/plain"));
        });
        http_.start();
    }

    FakeXtreamServer(const FakeXtreamServer&) = delete;
    FakeXtreamServer& operator=(const FakeXtreamServer&) = delete;

    int port() const { return http_.port(); }
    std::string origin() const { return http_.origin(); }
    // The server address a provider would hold: origin and prefix.
    std::string base_url() const { return origin() + prefix_; }

    // The answer to player_api.php with this action ("" for the account answer).
    void set_answer(const std::string& action, FakeAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_[action] = std::move(answer);
    }
    void set_series_info(const std::string& series_id, FakeAnswer answer) {
        std::lock_guard lock(mutex_);
        series_info_[series_id] = std::move(answer);
    }
    void set_guide(FakeAnswer answer) {
        std::lock_guard lock(mutex_);
        guide_ = std::move(answer);
    }
    // Any other path, for guide files and redirects.
    void set_path(const std::string& path, FakeAnswer answer) {
        std::lock_guard lock(mutex_);
        paths_[path] = std::move(answer);
    }

    // The answers captured from a real server: auth.json and <action>.json of one folder.
    void serve_folder(const std::filesystem::path& folder) {
        set_answer("", json_answer(read_text_file(folder / "auth.json")));
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string stem = entry.path().stem().string();
            if (entry.path().extension() == ".json" && stem != "auth") {
                set_answer(stem, json_answer(read_text_file(entry.path())));
            }
        }
    }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& r : requests()) {
            if (r.path == prefix_ + "/player_api.php") out.push_back(r.param("action"));
        }
        return out;
    }

    static constexpr const char* kSmallGuide =
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<tv><channel id="one.tv"><display-name>One</display-name></channel>)"
        R"(<programme start="20300101000000 +0000" stop="20300101010000 +0000" channel="one.tv">)"
        R"(<title>Late news</title></programme></tv>)";

private:
    void record(const httplib::Request& req) {
        RecordedRequest r;
        r.path = req.path;
        const auto q = req.target.find('?');
        if (q != std::string::npos) r.query = req.target.substr(q + 1);
        r.params = req.params;
        r.user_agent = req.get_header_value("User-Agent");
        r.accept_encoding = req.get_header_value("Accept-Encoding");
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(r));
    }

    static void send(httplib::Response& res, const FakeAnswer& answer) {
        res.status = answer.status;
        for (const auto& [k, v] : answer.headers) res.set_header(k, v);
        if (answer.cut_after) {
            const std::string body = answer.body;
            const std::size_t sent = std::min(*answer.cut_after, body.size());
            res.set_content_provider(body.size(), answer.content_type,
                                     [body, sent](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write(body.data(), sent);
                                         return false;
                                     });
        } else if (answer.gzip) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(test::gzip_member(answer.body), answer.content_type.c_str());
        } else {
            res.set_content(answer.body, answer.content_type.c_str());
        }
    }

    std::string prefix_;
    mutable std::mutex mutex_;
    std::map<std::string, FakeAnswer> answers_;
    std::map<std::string, FakeAnswer> series_info_;
    std::map<std::string, FakeAnswer> paths_;
    FakeAnswer guide_;
    std::vector<RecordedRequest> requests_;
    test::LocalServer http_;  // last: it stops before the answers its handlers read go
};

}  // namespace morvane::testing
