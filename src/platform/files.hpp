#pragma once
// File writes that survive a crash: the bytes reach the disk before anything points at them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace morvane {

// A file read a piece at a time, with read_file's limit and error texts, for readers that never
// hold it whole.
class FileReader {
public:
    static Result<FileReader> open(const std::filesystem::path& path,
                                   std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    // Fills at most room bytes at into; 0 at the end of the file.
    Result<std::size_t> read(char* into, std::size_t room);
    // The file's size when it was opened, when known.
    std::uint64_t size_hint() const { return size_hint_; }

private:
    FileReader(std::FILE* file, std::uint64_t max_bytes, std::uint64_t size_hint)
        : file_(file), max_bytes_(max_bytes), size_hint_(size_hint) {}
    std::FILE* file_ = nullptr;
    std::uint64_t max_bytes_ = 0;
    std::uint64_t size_hint_ = 0;
    std::uint64_t read_ = 0;
};

// The whole file. A file larger than max_bytes is refused ("the file passes the size limit of
// {max_bytes} bytes") before or while it is read, so a huge file never fills memory.
Result<std::string> read_file(const std::filesystem::path& path,
                              std::uint64_t max_bytes = std::numeric_limits<std::uint64_t>::max());

// Creates or truncates path, writes all of bytes and flushes them to disk before closing.
// New files get mode 0644 (less the umask); with private_file set the file is 0600 whether or not
// it existed before.
Status write_file_synced(const std::filesystem::path& path, std::string_view bytes, bool private_file = false);

// Renames from over to (replacing it), then flushes the folder so the rename itself is durable.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes copy hold the bytes of original, replacing an older copy: a hard link when the file system
// allows one, else a synced private copy.
Status keep_copy(const std::filesystem::path& original, const std::filesystem::path& copy);

}  // namespace morvane
