/*
 * Reads files in pieces under a byte limit, and writes, renames and copies them with flushes to
 * disk on the way. A save that survives a crash takes two calls in order: write_file_synced on a
 * temporary name, then replace_file onto the real one, since writing straight to the real name
 * truncates it first. keep_copy can set the old contents aside before that. Failures come back as
 * the system's error text.
 */
#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "platform/os_error.hpp"

namespace morvane {
namespace {

Status errno_status() { return make_error(os_error_text(errno)); }

// A folder's own entry list is flushed by fsync on the folder; failure here is not worth failing
// a save for, since the file itself is already whole on disk.
void sync_folder(const std::filesystem::path& file) {
    // A bare name such as "a.dat" has an empty parent, so the current folder is opened instead.
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace {

std::string size_limit_text(std::uint64_t max_bytes) {
    return "the file passes the size limit of " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

Result<FileReader> FileReader::open(const std::filesystem::path& path, std::uint64_t max_bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return make_error(os_error_text(errno));
    std::error_code ec;
    // A known size refuses a large file before anything is read. When the size cannot be had, the
    // hint is 0 and the count kept by read() enforces the limit alone.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > max_bytes) {
        std::fclose(f);
        return make_error(size_limit_text(max_bytes));
    }
    return FileReader(f, max_bytes, ec ? 0 : size);
}

// The source gives up its handle, so only one of the two objects closes it.
FileReader::FileReader(FileReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      max_bytes_(other.max_bytes_),
      size_hint_(other.size_hint_),
      read_(other.read_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        if (file_ != nullptr) std::fclose(file_);
        file_ = std::exchange(other.file_, nullptr);
        max_bytes_ = other.max_bytes_;
        size_hint_ = other.size_hint_;
        read_ = other.read_;
    }
    return *this;
}

FileReader::~FileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

Result<std::size_t> FileReader::read(char* into, std::size_t room) {
    std::size_t got = 0;
    while (got < room) {
        const std::size_t n = std::fread(into + got, 1, room - got, file_);
        got += n;
        if (n == 0) {
            if (std::ferror(file_)) return make_error(os_error_text(errno));
            break;
        }
    }
    // Counts across calls, so a file that grows after open() is still stopped: with a limit of 10,
    // the tenth byte passes and the eleventh gives the error.
    read_ += got;
    if (read_ > max_bytes_) return make_error(size_limit_text(max_bytes_));
    return got;
}

Result<std::string> read_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    auto file = FileReader::open(path, max_bytes);
    if (!file) return make_error(file.error());
    std::string bytes;
    if (file->size_hint() > 0) bytes.reserve(static_cast<std::size_t>(file->size_hint()));
    char buffer[1 << 16];
    for (;;) {
        auto n = file->read(buffer, sizeof buffer);
        if (!n) return make_error(n.error());
        if (*n == 0) break;
        bytes.append(buffer, *n);
    }
    return bytes;
}

Status write_file_synced(const std::filesystem::path& path, std::string_view bytes, bool private_file) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, private_file ? 0600 : 0644);
    if (fd < 0) return errno_status();
    // The mode above applies only to a new file; one left over from an earlier run keeps its own.
    if (private_file && ::fchmod(fd, 0600) != 0) {
        // close() may change errno, so it is kept first.
        int e = errno;
        ::close(fd);
        return make_error(os_error_text(e));
    }
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return make_error(os_error_text(e));
        }
        // write may take only part of the bytes, so the next round starts where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        return make_error(os_error_text(e));
    }
    if (::close(fd) != 0) return errno_status();
    return {};
}

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno_status();
    sync_folder(to);
    return {};
}

Status keep_copy(const std::filesystem::path& original, const std::filesystem::path& copy) {
    // link refuses an existing name, so an older copy has to go first; none being there is fine.
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT) return errno_status();
    // A hard link shares the original's data, so the copy keeps the old bytes only if the original
    // is then replaced by rename, not truncated in place.
    if (::link(original.c_str(), copy.c_str()) == 0) {
        sync_folder(copy);
        return {};
    }
    auto bytes = read_file(original);
    if (!bytes) return make_error(bytes.error());
    if (auto st = write_file_synced(copy, *bytes, true); !st) return st;
    sync_folder(copy);
    return {};
}

}  // namespace morvane
