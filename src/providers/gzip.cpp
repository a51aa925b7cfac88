#include "providers/gzip.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace morvane {
namespace {

constexpr std::size_t kMinMemberBytes = 18;  // 10-byte header, empty block, 8-byte trailer
constexpr std::size_t kTrailerBytes = 8;
// No deflate stream unpacks to more than about 1032 times its size; a guess above that is waste.
constexpr std::uint64_t kMaxRatio = 1040;
// The stream's pieces, and how many of them the unpacking thread may run ahead.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
constexpr std::size_t kPiecesAhead = 4;

std::string size_limit_text(std::uint64_t max_bytes) {
    return "the unpacked content passes the size limit of " + std::to_string(max_bytes) + " bytes";
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The members one after another: each header read here, its deflate data by zlib, its CRC-32
// and length checked here.
class Decoder {
public:
    Decoder(std::string_view in, std::uint64_t max_bytes) : in_(in), max_bytes_(max_bytes) {}
    ~Decoder() {
        if (zlib_ready_) inflateEnd(&z_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Unpacks at most room (> 0) bytes into out; 0 once every member is unpacked and checked.
    Result<std::size_t> produce(char* out, std::size_t room) {
        for (;;) {
            if (!in_member_) {
                if (pos_ >= in_.size()) return std::size_t{0};
                if (auto st = start_member(); !st) return make_error(st.error());
            }
            z_.next_out = reinterpret_cast<Bytef*>(out);
            z_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
            const uInt asked = z_.avail_out;
            const int rc = inflate(&z_, Z_NO_FLUSH);
            const std::size_t got = asked - z_.avail_out;
            crc_ = libdeflate_crc32(crc_, out, got);
            member_bytes_ += got;
            produced_ += got;
            if (produced_ > max_bytes_) return make_error(size_limit_text(max_bytes_));
            if (rc == Z_STREAM_END) {
                const auto* trailer = reinterpret_cast<const unsigned char*>(z_.next_in);
                if (le32(trailer) != crc_ || le32(trailer + 4) != static_cast<std::uint32_t>(member_bytes_))
                    return damaged();
                pos_ = static_cast<std::size_t>(reinterpret_cast<const char*>(trailer) - in_.data()) + kTrailerBytes;
                in_member_ = false;
            } else if (rc != Z_OK || (got == 0 && z_.avail_in == 0)) {
                return damaged();
            }
            if (got > 0) return got;
        }
    }

private:
    Error damaged() const {
        return make_error("member " + std::to_string(member_) +
                          " is damaged, cut short or fails its CRC-32 or length check");
    }

    // The header at pos_, read by the rules of libdeflate's gzip reader; the deflate data may
    // run up to the last 8 bytes of the input.
    Status start_member() {
        ++member_;
        const auto* p = reinterpret_cast<const unsigned char*>(in_.data() + pos_);
        const auto* const end = reinterpret_cast<const unsigned char*>(in_.data() + in_.size());
        const std::size_t rest = in_.size() - pos_;
        if (rest < 2 || p[0] != 0x1F || p[1] != 0x8B)
            return make_error("member " + std::to_string(member_) + " does not start with a gzip header");
        if (rest < kMinMemberBytes) return make_error("member " + std::to_string(member_) + " is cut short");
        if (p[2] != 8) return damaged();  // deflate
        const unsigned char flags = p[3];
        if (flags & 0xE0) return damaged();  // reserved flags
        p += 10;
        if (flags & 0x04) {  // extra field
            const std::size_t length = std::size_t{p[0]} | std::size_t{p[1]} << 8;
            p += 2;
            if (static_cast<std::size_t>(end - p) < length + kTrailerBytes) return damaged();
            p += length;
        }
        for (const unsigned char zero_ended : {0x08, 0x10}) {  // file name, comment
            if (flags & zero_ended) {
                while (*p++ != 0 && p != end) {
                }
                if (static_cast<std::size_t>(end - p) < kTrailerBytes) return damaged();
            }
        }
        if (flags & 0x02) {  // header CRC, not checked
            p += 2;
            if (end - p < static_cast<std::ptrdiff_t>(kTrailerBytes)) return damaged();
        }
        if (!zlib_ready_) {
            if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return make_error("out of memory");
            zlib_ready_ = true;
        } else {
            inflateReset(&z_);
        }
        z_.next_in = const_cast<Bytef*>(p);
        // Inputs are capped far below 4 GiB, so one count holds the whole member.
        z_.avail_in = static_cast<uInt>(end - kTrailerBytes - p);
        crc_ = 0;
        member_bytes_ = 0;
        in_member_ = true;
        return {};
    }

    std::string_view in_;
    std::uint64_t max_bytes_;
    std::size_t pos_ = 0;
    int member_ = 0;
    bool in_member_ = false;
    z_stream z_{};
    bool zlib_ready_ = false;
    std::uint32_t crc_ = 0;
    std::uint64_t member_bytes_ = 0;
    std::uint64_t produced_ = 0;
};

}  // namespace

bool is_gzip_content(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

Result<std::string> gunzip(std::string_view in, std::uint64_t max_bytes) {
    // The last four bytes give the last member's length (mod 2^32): for the usual single member
    // that is the exact size, so the text is held without regrowing.
    std::string out;
    if (in.size() >= 4) {
        const std::uint64_t tail = le32(reinterpret_cast<const unsigned char*>(in.data() + in.size() - 4));
        out.reserve(static_cast<std::size_t>(std::min({tail, max_bytes, in.size() * kMaxRatio + 65536})));
    }
    Decoder decoder(in, max_bytes);
    std::vector<char> piece(1 << 16);
    for (;;) {
        auto got = decoder.produce(piece.data(), piece.size());
        if (!got) return make_error(got.error());
        if (*got == 0) break;
        out.append(piece.data(), *got);
    }
    if (out.capacity() - out.size() > out.size() / 4) out.shrink_to_fit();
    return out;
}

struct GunzipStream::Shared {
    Shared(std::string_view packed, std::uint64_t max_bytes) : decoder(packed, max_bytes) {}

    Decoder decoder;  // the unpacking thread's alone
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> ready;  // unpacked pieces in order
    std::vector<std::string> spare;
    bool finished = false;  // the thread is done: content complete or failed
    std::string error;      // when it failed
    bool stop = false;
    std::string current;  // the reader's piece
    std::size_t current_pos = 0;
    std::thread thread;

    void run() {
        for (;;) {
            std::string piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || ready.size() < kPiecesAhead; });
                if (stop) return;
                if (!spare.empty()) {
                    piece = std::move(spare.back());
                    spare.pop_back();
                }
            }
            piece.resize(kPieceBytes);
            std::size_t filled = 0;
            std::string failure;
            bool end = false;
            while (filled < piece.size()) {
                auto got = decoder.produce(piece.data() + filled, piece.size() - filled);
                if (!got) {
                    failure = got.error();
                    break;
                }
                if (*got == 0) {
                    end = true;
                    break;
                }
                filled += *got;
            }
            piece.resize(filled);
            std::lock_guard lock(mutex);
            if (!failure.empty()) {
                error = std::move(failure);
                finished = true;
            } else {
                if (filled > 0) ready.push_back(std::move(piece));
                finished = end;
            }
            changed.notify_all();
            if (finished) return;
        }
    }
};

GunzipStream::GunzipStream(std::string_view packed, std::uint64_t max_bytes)
    : shared_(std::make_unique<Shared>(packed, max_bytes)) {
    shared_->thread = std::thread([s = shared_.get()] { s->run(); });
}

GunzipStream::~GunzipStream() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    shared_->thread.join();
}

std::size_t GunzipStream::read(char* into, std::size_t room) {
    Shared& s = *shared_;
    while (s.current_pos == s.current.size()) {
        std::unique_lock lock(s.mutex);
        if (!s.current.empty()) s.spare.push_back(std::move(s.current));
        s.current.clear();
        s.current_pos = 0;
        s.changed.wait(lock, [&] { return !s.ready.empty() || s.finished; });
        if (!s.error.empty() || s.ready.empty()) return 0;
        s.current = std::move(s.ready.front());
        s.ready.pop_front();
        s.changed.notify_all();
    }
    const std::size_t n = std::min(room, s.current.size() - s.current_pos);
    std::copy_n(s.current.data() + s.current_pos, n, into);
    s.current_pos += n;
    return n;
}

Status GunzipStream::finish() {
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.ready.clear();
        s.changed.notify_all();
        if (s.finished) break;
        s.changed.wait(lock, [&] { return !s.ready.empty() || s.finished; });
    }
    if (!s.error.empty()) return make_error(s.error);
    return {};
}

}  // namespace morvane
