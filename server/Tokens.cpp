/*
 * Draws random bytes from the kernel and hashes text with OpenSSL, writing tokens and digests
 * through one hex helper. A failing source or hash throws, so no caller gets a partly filled
 * result.
 */
#include "Tokens.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace scores {
namespace {

void RandomBytes(unsigned char* out, size_t n) {
    size_t done = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // carries on from what has arrived.
    while (done < n) {
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the kernel's random source could not be read");
        }
        done += static_cast<size_t>(got);
    }
}

std::string Hex(const unsigned char* data, size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += hex[data[i] >> 4];
        out += hex[data[i] & 15];
    }
    return out;
}

}  // namespace

std::string NewToken() {
    unsigned char bytes[32];
    RandomBytes(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return Hex(digest, length);
}

int RandomNameNumber() {
    unsigned char bytes[2];
    RandomBytes(bytes, sizeof bytes);
    // Two bytes give 0 to 65535, folded into 1000 to 9999: 0x12 and 0x34 make 4660, hence 5660.
    // Numbers can repeat.
    return 1000 + ((bytes[0] << 8) | bytes[1]) % 9000;
}

}  // namespace scores
