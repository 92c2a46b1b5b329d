/*
 * Computes MD5, SHA-1 and SHA-256 digests with OpenSSL and encodes bytes as hexadecimal or Base64
 * text. Both getHash forms go through getHashBinary, so an unknown type or a failed digest reaches
 * their callers as an empty string.
 */
#include "Hash_GP.h"

#include <openssl/evp.h>

#include <algorithm>

namespace ZT::GP {

std::vector<std::uint8_t> HASH::getHashBinary(const void* pData, std::size_t nLength, int type) {
    const EVP_MD* pMd = nullptr;
    switch (type) {
        case eMD5: pMd = EVP_md5(); break;
        case eSHA1: pMd = EVP_sha1(); break;
        case eSHA256: pMd = EVP_sha256(); break;
        default: return {};
    }
    // Null input is hashed as an empty message, whatever length was passed, through a valid
    // pointer.
    static const unsigned char s_empty = 0;
    if (!pData) {
        pData = &s_empty;
        nLength = 0;
    }
    std::vector<std::uint8_t> digest(static_cast<std::size_t>(EVP_MD_get_size(pMd)));
    unsigned int nOut = 0;
    if (EVP_Digest(pData, nLength, digest.data(), &nOut, pMd, nullptr) != 1) return {};
    digest.resize(nOut);
    return digest;
}

std::string HASH::getHash(const void* pData, std::size_t nLength, int type) {
    static const char s_digits[] = "0123456789abcdef";
    const auto digest = getHashBinary(pData, nLength, type);
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t b : digest) {
        // High half first: 0x3F becomes "3f".
        text.push_back(s_digits[b >> 4]);
        text.push_back(s_digits[b & 0x0F]);
    }
    return text;
}

std::string HASH::getHash(const std::string& text, int type) { return getHash(text.data(), text.size(), type); }

std::string binaryToBase64(zt::array_ref<unsigned char const> data) {
    // The encoder takes an int length: feed it whole 3-byte groups in bounded chunks so that
    // every chunk but the last encodes without padding.
    constexpr std::size_t kChunk = 3u << 20;
    std::string text;
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes: 4 bytes need 2 * 4 + 1 = 9.
    text.resize(((data.size() + 2) / 3) * 4 + 1);
    std::size_t nIn = 0, nOut = 0;
    while (nIn < data.size()) {
        const std::size_t n = std::min(kChunk, data.size() - nIn);
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[nOut]), data.data() + nIn,
                                            static_cast<int>(n));
        // The returned count leaves out the NUL, so the next chunk overwrites it and the final
        // resize drops the last one.
        nOut += static_cast<std::size_t>(written);
        nIn += n;
    }
    text.resize(nOut);
    return text;
}

}  // namespace ZT::GP
