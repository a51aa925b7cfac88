#include "platform/sha256.hpp"

// OpenSSL 3 looks the algorithm up again on every call of its one-shot SHA256(), which costs
// several times the hash itself for the short texts hashed here by the hundred thousand; the
// direct functions go straight to the hash.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace morvane {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    SHA256_CTX ctx;
    SHA256_Init(&ctx);
    SHA256_Update(&ctx, bytes.data(), bytes.size());
    SHA256_Final(digest.data(), &ctx);
    return digest;
}

}  // namespace morvane
