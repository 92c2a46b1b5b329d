#include "fastlz.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr std::size_t kL2NearDistance = 8191;

// Decodes one block. Every byte an instruction needs is checked against the input left, every
// byte it produces against the output room left, and every match against the bytes already
// produced; any failure rejects the whole block.
std::size_t decodeBlock(bool level2, const std::uint8_t* in, std::size_t n, std::uint8_t* out,
                        std::size_t capacity)
{
    std::size_t ip = 0;
    std::size_t op = 0;
    // The first instruction is always a literal run; its top bits hold the level instead.
    std::uint32_t ctrl = in[ip++] & 31;

    for (;;)
    {
        if (ctrl < 32)
        {
            const std::size_t run = ctrl + 1;
            if (run > n - ip || run > capacity - op)
                return 0;
            std::memcpy(out + op, in + ip, run);
            ip += run;
            op += run;
        }
        else
        {
            std::size_t length = (ctrl >> 5) - 1;
            std::size_t distance = std::size_t(ctrl & 31) << 8;
            if (!level2)
            {
                if (length == 6)
                {
                    if (ip >= n)
                        return 0;
                    length += in[ip++];
                }
                if (ip >= n)
                    return 0;
                distance += in[ip++];
            }
            else
            {
                if (length == 6)
                {
                    std::uint8_t code = 0;
                    do
                    {
                        if (ip >= n)
                            return 0;
                        code = in[ip++];
                        length += code;
                    } while (code == 255);
                }
                if (ip >= n)
                    return 0;
                const std::uint8_t code = in[ip++];
                distance += code;
                if (code == 255 && distance == (std::size_t(31) << 8) + 255)
                {
                    if (n - ip < 2)
                        return 0;
                    distance = ((std::size_t(in[ip]) << 8) | in[ip + 1]) + kL2NearDistance;
                    ip += 2;
                }
            }
            length += 3;
            distance += 1;

            if (distance > op || length > capacity - op)
                return 0;
            std::uint8_t* dst = out + op;
            const std::uint8_t* src = dst - distance;
            if (distance >= length)
            {
                std::memcpy(dst, src, length);
            }
            else
            {
                // Overlapping copy repeats the last `distance` bytes: copy forwards byte by byte.
                for (std::size_t i = 0; i < length; ++i)
                    dst[i] = src[i];
            }
            op += length;
        }

        if (ip >= n)
            return op;
        ctrl = in[ip++];
    }
}
}  // namespace

int fastlz_decompress(const void* input, int length, void* output, int maxout)
{
    if (input == nullptr || output == nullptr || length <= 0 || maxout <= 0)
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(input);
    const int level = (in[0] >> 5) + 1;
    if (level != 1 && level != 2)
        return 0;
    return int(decodeBlock(level == 2, in, std::size_t(length), static_cast<std::uint8_t*>(output),
                           std::size_t(maxout)));
}
