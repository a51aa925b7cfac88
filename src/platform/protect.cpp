#include "platform/protect.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/folders.hpp"
#include "platform/os_error.hpp"

namespace morvane {
namespace {

constexpr std::string_view kTag = "MVP1";  // blob version: AES-256-GCM, 12-byte nonce, 16-byte tag
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kAuthSize = 16;

using Key = std::array<unsigned char, kKeySize>;

struct CipherCtx {
    EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
    CipherCtx() = default;
    CipherCtx(const CipherCtx&) = delete;
    CipherCtx& operator=(const CipherCtx&) = delete;
};

std::optional<std::filesystem::path> key_path() {
    auto config = user_config_dir();
    if (!config) return std::nullopt;
    return *config / "Morvane" / "protect.key";
}

// Reads the key only when it is a regular file of ours that nobody else can read.
Result<Key> read_key(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    struct stat st {};
    Key key{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeySize) &&
              ::read(fd, key.data(), kKeySize) == static_cast<ssize_t>(kKeySize);
    ::close(fd);
    if (!ok) return make_error("the protection key is not usable");
    return key;
}

// The temporary name a key is created under: the key's own name, a point and mkstemp's six letters.
std::string temporary_pattern(const std::filesystem::path& path) { return path.string() + ".XXXXXX"; }

bool is_temporary_name(std::string_view name, std::string_view key_name) {
    constexpr std::size_t kRandom = 6;
    if (name.size() != key_name.size() + 1 + kRandom || !name.starts_with(key_name) || name[key_name.size()] != '.')
        return false;
    return std::all_of(name.end() - kRandom, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A process killed between making its temporary key and linking it leaves that file behind; once
// the key exists, any such file of this user's is left over. (A creator still running meanwhile
// finds its temporary gone, fails to link it and takes the key that is there.)
void remove_stale_temporaries(const std::filesystem::path& path) {
    const std::string key_name = path.filename().string();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        if (!is_temporary_name(entry.filename().string(), key_name)) continue;
        struct stat st {};
        if (::lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(entry.c_str());
    }
}

// Creates the key atomically: a private temporary file, filled and flushed, then linked to the
// final name, so two processes starting at once end up with one key.
Result<Key> create_key(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return make_error(error_code_text(ec));
    ::chmod(path.parent_path().c_str(), 0700);
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return make_error("no random bytes");
    std::string tmpl = temporary_pattern(path);
    int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) return make_error(os_error_text(errno));
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    int link_result = written ? ::link(tmpl.c_str(), path.c_str()) : -1;
    int link_errno = errno;
    ::unlink(tmpl.c_str());
    if (!written) return make_error("could not write the protection key");
    // EEXIST: another process linked its key first; ENOENT: it also cleared our temporary away.
    if (link_result != 0 && link_errno != EEXIST && link_errno != ENOENT) return make_error(os_error_text(link_errno));
    return read_key(path);  // ours, or the one another process linked first
}

Result<Key> get_key(bool create) {
    auto path = key_path();
    if (!path) return make_error("no config folder");
    std::error_code ec;
    const bool missing = std::filesystem::symlink_status(*path, ec).type() == std::filesystem::file_type::not_found;
    if (missing && !create) return make_error("no protection key");
    Result<Key> key = missing ? create_key(*path) : read_key(*path);
    if (key) remove_stale_temporaries(*path);
    return key;
}

}  // namespace

Result<std::string> protect_bytes(std::string_view plain) {
    auto key = get_key(true);
    if (!key) return make_error(key.error());
    std::array<unsigned char, kNonceSize> nonce{};
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return make_error("no random bytes");

    std::string out(kTag);
    out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    std::size_t body = out.size();
    out.resize(body + plain.size() + kAuthSize);
    auto* dst = reinterpret_cast<unsigned char*>(out.data());

    CipherCtx ctx;
    int len = 0;
    int total = 0;
    bool ok = ctx.p && EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, key->data(), nonce.data()) == 1 &&
              EVP_EncryptUpdate(ctx.p, nullptr, &len, reinterpret_cast<const unsigned char*>(kTag.data()),
                                static_cast<int>(kTag.size())) == 1 &&
              EVP_EncryptUpdate(ctx.p, dst + body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.p, dst + body + total, &len) == 1;
    total += len;
    ok = ok && static_cast<std::size_t>(total) == plain.size() &&
         EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kAuthSize), dst + body + total) == 1;
    if (!ok) return make_error("protection failed");
    return out;
}

Result<std::string> unprotect_bytes(std::string_view blob) {
    if (blob.size() < kTag.size() + kNonceSize + kAuthSize || blob.substr(0, kTag.size()) != kTag) {
        return make_error("not a protected blob");
    }
    auto key = get_key(false);
    if (!key) return make_error(key.error());
    const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = bytes + kTag.size();
    const unsigned char* cipher = nonce + kNonceSize;
    std::size_t cipher_len = blob.size() - kTag.size() - kNonceSize - kAuthSize;
    std::array<unsigned char, kAuthSize> tag{};
    std::copy(cipher + cipher_len, cipher + cipher_len + kAuthSize, tag.begin());

    std::string plain(cipher_len, '\0');
    auto* dst = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx;
    int len = 0;
    int total = 0;
    bool ok = ctx.p && EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.p, nullptr, &len, reinterpret_cast<const unsigned char*>(kTag.data()),
                                static_cast<int>(kTag.size())) == 1 &&
              EVP_DecryptUpdate(ctx.p, dst, &len, cipher, static_cast<int>(cipher_len)) == 1;
    total = len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kAuthSize), tag.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx.p, dst + total, &len) == 1;
    if (!ok) return make_error("the blob does not authenticate");
    total += len;
    plain.resize(static_cast<std::size_t>(total));
    return plain;
}

}  // namespace morvane
