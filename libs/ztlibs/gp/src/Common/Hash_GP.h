#pragma once
// Message digests and Base64 text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ArrayRef_GP.h"

namespace ZT::GP {

class HASH {
public:
    enum eHashType { eMD5 = 1, eSHA1 = 2, eSHA256 = 3 };

    // Digest bytes (16, 20 or 32); empty for an unknown type. A null pointer hashes no bytes.
    static std::vector<std::uint8_t> getHashBinary(const void* pData, std::size_t nLength, int type);
    // The digest as lower-case hexadecimal text; empty for an unknown type.
    static std::string getHash(const void* pData, std::size_t nLength, int type);
    static std::string getHash(const std::string& text, int type);
};

// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
std::string binaryToBase64(zt::array_ref<unsigned char const> data);

}  // namespace ZT::GP
