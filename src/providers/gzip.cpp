#include "providers/gzip.hpp"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <deque>
#include <mutex>
#include <optional>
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
// What a pass that only counts the unpacked bytes unpacks into, again and again.
constexpr std::size_t kCountingBytes = std::size_t{256} << 10;

std::string size_limit_text(std::uint64_t max_bytes) {
    return "the unpacked content passes the size limit of " + std::to_string(max_bytes) + " bytes";
}

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The members one after another: each header read here, its deflate data by ISA-L (a streaming
// inflater about twice as fast as zlib's), its CRC-32 and length checked here.
class Decoder {
public:
    Decoder(std::string_view in, std::uint64_t max_bytes) : in_(in), max_bytes_(max_bytes) {}
    ~Decoder() = default;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Unpacks at most room (> 0) bytes into out; 0 once every member is unpacked and checked.
    Result<std::size_t> produce(char* out, std::size_t room) {
        for (;;) {
            if (!in_member_) {
                if (pos_ >= in_.size()) return std::size_t{0};
                if (auto st = start_member(); !st) return make_error(st.error());
            }
            state_.next_out = reinterpret_cast<std::uint8_t*>(out);
            state_.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(room, 1u << 30));
            const std::uint32_t asked = state_.avail_out;
            const std::uint32_t had = state_.avail_in;
            const int rc = isal_inflate(&state_);
            const std::size_t got = asked - state_.avail_out;
            crc_ = libdeflate_crc32(crc_, out, got);
            member_bytes_ += got;
            produced_ += got;
            if (produced_ > max_bytes_) {
                over_limit_ = true;
                return make_error(size_limit_text(max_bytes_));
            }
            if (rc < 0) return damaged();
            if (state_.block_state == ISAL_BLOCK_FINISH) {
                // Whole bytes the inflater took in past the final block are not the block's: the
                // trailer starts that far before next_in.
                const auto* trailer = state_.next_in - state_.read_in_length / 8;
                if (le32(trailer) != crc_ || le32(trailer + 4) != static_cast<std::uint32_t>(member_bytes_))
                    return damaged();
                pos_ = static_cast<std::size_t>(reinterpret_cast<const char*>(trailer) - in_.data()) + kTrailerBytes;
                in_member_ = false;
            } else if (got == 0 && state_.avail_in == had) {
                return damaged();  // no progress: the member's data ends before its last block
            }
            if (got > 0) return got;
        }
    }

    // Whether the failure was the content passing max_bytes: any other unpacker that gets as far
    // finds the same, so it needs no second opinion.
    bool over_limit() const { return over_limit_; }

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
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_DEFLATE;  // raw deflate: the wrapper is read here
        state_.next_in = const_cast<std::uint8_t*>(p);
        // Inputs are capped far below 4 GiB, so one count holds the whole member.
        state_.avail_in = static_cast<std::uint32_t>(end - kTrailerBytes - p);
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
    inflate_state state_{};
    std::uint32_t crc_ = 0;
    std::uint64_t member_bytes_ = 0;
    std::uint64_t produced_ = 0;
    bool over_limit_ = false;
};

// The unpacked size, found by unpacking without keeping anything.
Result<std::uint64_t> unpacked_size(Decoder& decoder) {
    std::vector<char> scratch(kCountingBytes);
    std::uint64_t total = 0;
    for (;;) {
        auto got = decoder.produce(scratch.data(), scratch.size());
        if (!got) return make_error(got.error());
        if (*got == 0) return total;
        total += *got;
    }
}

// Whether a content of these packed bytes could pass max_bytes at all.
bool could_pass(std::string_view packed, std::uint64_t max_bytes) {
    return packed.size() > (max_bytes - std::min<std::uint64_t>(max_bytes, 65536)) / kMaxRatio;
}

// The whole-buffer unpacker the stream is held to: libdeflate, every member in turn. It takes a few
// malformed streams that ISA-L refuses (deflate codes no compressor writes), so wherever ISA-L
// fails, this one has the last word.
Result<std::string> gunzip_whole(std::string_view in, std::uint64_t max_bytes) {
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!d) return make_error("out of memory");

    // The last four bytes give the last member's length (mod 2^32): for the usual single member
    // that is the exact size, so one pass suffices.
    std::uint64_t tail_size = 0;
    if (in.size() >= 4) {
        const auto* t = reinterpret_cast<const unsigned char*>(in.data() + in.size() - 4);
        tail_size = std::uint64_t{t[0]} | std::uint64_t{t[1]} << 8 | std::uint64_t{t[2]} << 16 |
                    std::uint64_t{t[3]} << 24;
    }

    std::string out;
    std::size_t produced = 0;
    std::size_t pos = 0;
    int member = 0;
    while (pos < in.size()) {
        ++member;
        const std::string_view rest = in.substr(pos);
        if (rest.size() < 2 || static_cast<unsigned char>(rest[0]) != 0x1F ||
            static_cast<unsigned char>(rest[1]) != 0x8B)
            return make_error("member " + std::to_string(member) + " does not start with a gzip header");
        if (rest.size() < kMinMemberBytes)
            return make_error("member " + std::to_string(member) + " is cut short");

        const std::uint64_t room = max_bytes - produced;
        const std::uint64_t ceiling = std::min<std::uint64_t>(room, rest.size() * kMaxRatio + 65536);
        std::uint64_t cap = std::min(ceiling, std::max<std::uint64_t>({tail_size, rest.size() * 4, 65536}));
        for (;;) {
            out.resize(produced + cap);
            std::size_t in_used = 0, out_got = 0;
            const libdeflate_result r = libdeflate_gzip_decompress_ex(
                d.get(), rest.data(), rest.size(), out.data() + produced, cap, &in_used, &out_got);
            if (r == LIBDEFLATE_SUCCESS) {
                pos += in_used;
                produced += out_got;
                break;
            }
            if (r == LIBDEFLATE_INSUFFICIENT_SPACE) {
                if (cap >= room) return make_error(size_limit_text(max_bytes));
                cap = std::min<std::uint64_t>(room, cap * 2);
                continue;
            }
            return make_error("member " + std::to_string(member) +
                              " is damaged, cut short or fails its CRC-32 or length check");
        }
    }
    out.resize(produced);
    if (out.capacity() - out.size() > out.size() / 4) out.shrink_to_fit();
    return out;
}

}  // namespace

bool is_gzip_content(std::string_view bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

Result<std::string> gunzip(std::string_view in, std::uint64_t max_bytes) {
    // The last four bytes give the last member's length (mod 2^32): for the usual single member
    // that is the exact size, so the text is held without regrowing. Where it is not (a length
    // past the limit, which a whole member never shows unless it passes the limit too, several
    // members, a lie), the size is counted without keeping anything once the text outgrows it:
    // the text is then held once at its size, and content past the limit is refused holding no
    // more than the length said.
    std::uint64_t tail = 0;
    if (in.size() >= 4) tail = le32(reinterpret_cast<const unsigned char*>(in.data() + in.size() - 4));
    std::string out;
    Decoder decoder(in, max_bytes);
    bool counted = false;
    // A failure that is not the size limit goes to the whole unpacker, with this text let go.
    auto failed = [&](const Decoder& d, std::string error) -> Result<std::string> {
        if (d.over_limit()) return make_error(std::move(error));
        std::string().swap(out);
        return gunzip_whole(in, max_bytes);
    };
    // Counts the whole content and holds room for it; on a failure, the call's result.
    auto count = [&]() -> std::optional<Result<std::string>> {
        counted = true;
        Decoder counter(in, max_bytes);
        auto total = unpacked_size(counter);
        if (!total) return failed(counter, total.error());
        out.reserve(static_cast<std::size_t>(*total));
        return std::nullopt;
    };
    if (tail > max_bytes && could_pass(in, max_bytes)) {
        if (auto refused = count()) return std::move(*refused);
    } else {
        out.reserve(static_cast<std::size_t>(std::min({tail, max_bytes, in.size() * kMaxRatio + 65536})));
    }
    std::vector<char> piece(1 << 16);
    for (;;) {
        auto got = decoder.produce(piece.data(), piece.size());
        if (!got) return failed(decoder, got.error());
        if (*got == 0) break;
        if (!counted && out.size() + *got > out.capacity()) {
            if (auto refused = count()) return std::move(*refused);
        }
        out.append(piece.data(), *got);
    }
    if (out.capacity() - out.size() > out.size() / 4) out.shrink_to_fit();
    return out;
}

struct GunzipStream::Shared {
    Shared(std::string_view packed, std::uint64_t max_bytes) : decoder(packed, max_bytes), scout(packed, max_bytes) {}

    Decoder decoder;  // the unpacking thread's alone
    Decoder scout;    // the counting thread's alone
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> ready;  // unpacked pieces in order
    std::vector<std::string> spare;
    bool finished = false;  // content complete or failed, by either thread
    std::string error;      // when it failed
    bool over_limit = false;
    bool stop = false;
    std::atomic<bool> quit{false};  // stop, for the counting thread, which never waits
    std::atomic<bool> refused{false};  // the counting thread's refusal, for the reader mid-piece
    std::string current;  // the reader's piece
    std::size_t current_pos = 0;
    std::thread thread;
    std::thread counting;

    // The reader takes the text in at its own pace, which for a guide is far slower than
    // unpacking: a thread that only counts runs ahead and refuses content past the limit as soon
    // as it gets there, before the reader has built much out of it.
    void count_ahead() {
        std::vector<char> scratch(kCountingBytes);
        while (!quit.load(std::memory_order_relaxed)) {
            auto got = scout.produce(scratch.data(), scratch.size());
            if (got && *got > 0) continue;
            // Any other failure is the unpacking thread's to find and report, where it stands.
            if (!got && scout.over_limit()) {
                std::lock_guard lock(mutex);
                if (!finished) {
                    error = got.error();
                    over_limit = finished = true;
                    refused = true;
                    ready.clear();
                    changed.notify_all();
                }
            }
            return;
        }
    }

    void run() {
        for (;;) {
            std::string piece;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || finished || ready.size() < kPiecesAhead; });
                if (stop || finished) return;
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
            if (finished) return;  // refused by the counting thread meanwhile
            if (!failure.empty()) {
                error = std::move(failure);
                over_limit = decoder.over_limit();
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
    if (could_pass(packed, max_bytes)) shared_->counting = std::thread([s = shared_.get()] { s->count_ahead(); });
}

GunzipStream::~GunzipStream() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->quit = true;
    shared_->changed.notify_all();
    shared_->thread.join();
    if (shared_->counting.joinable()) shared_->counting.join();
}

std::size_t GunzipStream::read(char* into, std::size_t room) {
    Shared& s = *shared_;
    if (s.refused.load(std::memory_order_relaxed)) return 0;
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

bool GunzipStream::over_limit() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->over_limit;
}

}  // namespace morvane
