// Blocks written by three releases of the reference encoder: every one must decode exactly, and
// our encoder must reproduce the 0.1.0 release's bytes, the release whose output stored presets
// and host chunks carry.
#include "FastLZTestData.h"
#include "fastlz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace fastlz_test;
namespace fs = std::filesystem;

namespace
{
const char* const kReleases[] = {"v010", "v040", "v050"};
constexpr const char* kMatchedRelease = "v010";

struct Vector
{
    std::string name;
    Bytes raw;
};

std::vector<Vector> loadVectors()
{
    std::vector<Vector> vectors;
    for (const auto& entry : fs::directory_iterator(vectorsDir()))
    {
        if (entry.path().extension() == ".bin")
            vectors.push_back({entry.path().stem().string(), readFile(entry.path())});
    }
    std::sort(vectors.begin(), vectors.end(),
              [](const Vector& a, const Vector& b) { return a.name < b.name; });
    return vectors;
}

Bytes block(const std::string& name, int level, const char* release)
{
    return readFile(vectorsDir() / (name + ".L" + std::to_string(level) + "." + release + ".flz"));
}

Bytes compress(int level, const Bytes& raw)
{
    Bytes out(fastlz_compress_bound(raw.size()));
    const int size = fastlz_compress_level(level, raw.data(), int(raw.size()), out.data());
    out.resize(std::size_t(std::max(size, 0)));
    return out;
}

int decompress(const Bytes& packed, Bytes& out)
{
    return fastlz_decompress(packed.data(), int(packed.size()), out.data(), int(out.size()));
}

class FastLZVectors : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_vectors = loadVectors(); }
    static std::vector<Vector> s_vectors;
};
std::vector<Vector> FastLZVectors::s_vectors;
}  // namespace

TEST_F(FastLZVectors, VectorSetIsComplete)
{
    ASSERT_EQ(s_vectors.size(), 32u) << vectorsDir();
    for (const auto& v : s_vectors)
        for (int level : {1, 2})
            for (const char* release : kReleases)
                EXPECT_FALSE(block(v.name, level, release).empty()) << v.name << " L" << level << " " << release;
}

TEST_F(FastLZVectors, EveryReleaseBlockDecodesToItsInput)
{
    for (const auto& v : s_vectors)
        for (int level : {1, 2})
            for (const char* release : kReleases)
            {
                SCOPED_TRACE(v.name + " L" + std::to_string(level) + " " + release);
                const Bytes packed = block(v.name, level, release);
                // Exactly the raw size: the container hands over no spare room.
                Bytes out(v.raw.size());
                ASSERT_EQ(decompress(packed, out), int(v.raw.size()));
                EXPECT_EQ(out, v.raw);
            }
}

TEST_F(FastLZVectors, OutputOneByteShortIsRefused)
{
    for (const auto& v : s_vectors)
        for (const char* release : kReleases)
        {
            SCOPED_TRACE(v.name + " " + release);
            Bytes out(v.raw.size() - 1);
            EXPECT_EQ(decompress(block(v.name, 2, release), out), 0);
        }
}

TEST_F(FastLZVectors, CompressionReproducesTheMatchedReleaseByteForByte)
{
    for (const auto& v : s_vectors)
        for (int level : {1, 2})
        {
            SCOPED_TRACE(v.name + " L" + std::to_string(level));
            EXPECT_EQ(compress(level, v.raw), block(v.name, level, kMatchedRelease));
        }
}

TEST_F(FastLZVectors, CompressedVectorsRoundTrip)
{
    for (const auto& v : s_vectors)
        for (int level : {1, 2})
        {
            SCOPED_TRACE(v.name + " L" + std::to_string(level));
            const Bytes packed = compress(level, v.raw);
            EXPECT_LE(packed.size(), fastlz_compress_bound(v.raw.size()));
            Bytes out(v.raw.size());
            ASSERT_EQ(decompress(packed, out), int(v.raw.size()));
            EXPECT_EQ(out, v.raw);
        }
}

TEST_F(FastLZVectors, AutomaticLevelSwitchesToLevel2At65536Bytes)
{
    for (const auto& v : s_vectors)
    {
        SCOPED_TRACE(v.name);
        const int expectedLevel = v.raw.size() < 65536 ? 1 : 2;
        Bytes out(fastlz_compress_bound(v.raw.size()));
        const int size = fastlz_compress(v.raw.data(), int(v.raw.size()), out.data());
        out.resize(std::size_t(size));
        EXPECT_EQ(out, block(v.name, expectedLevel, kMatchedRelease));
    }
    // The set's "text-65536" holds 65,535 bytes, so the boundary itself is cut from a longer text.
    const auto it = std::find_if(s_vectors.begin(), s_vectors.end(),
                                 [](const Vector& v) { return v.name == "text-70000"; });
    ASSERT_NE(it, s_vectors.end());
    for (int size : {65535, 65536})
    {
        const int expectedLevel = size < 65536 ? 1 : 2;
        Bytes automatic(fastlz_compress_bound(std::size_t(size)));
        Bytes explicitLevel(automatic.size());
        const int n = fastlz_compress(it->raw.data(), size, automatic.data());
        ASSERT_EQ(fastlz_compress_level(expectedLevel, it->raw.data(), size, explicitLevel.data()), n);
        EXPECT_EQ(automatic, explicitLevel) << size;
        EXPECT_EQ(automatic[0] >> 5, expectedLevel - 1) << size;
    }
}

TEST_F(FastLZVectors, EveryPrefixOfABlockDecodesShortOrFails)
{
    // A block cut at an instruction boundary is still a block, only shorter: the caller sees the
    // byte count differ from the size it expected. A cut inside an instruction fails outright.
    for (const char* name : {"text-1000", "floats-4096", "far-9000"})
        for (int level : {1, 2})
        {
            const auto& v = *std::find_if(s_vectors.begin(), s_vectors.end(),
                                          [&](const Vector& x) { return x.name == name; });
            const Bytes packed = block(name, level, kMatchedRelease);
            for (std::size_t cut = 0; cut < packed.size(); ++cut)
            {
                // Copied to its own allocation so that reading one byte too far is reported.
                const Bytes prefix(packed.begin(), packed.begin() + std::ptrdiff_t(cut));
                Bytes out(v.raw.size());
                const int n = fastlz_decompress(prefix.empty() ? nullptr : prefix.data(), int(cut),
                                                out.data(), int(out.size()));
                ASSERT_LT(n, int(v.raw.size())) << name << " L" << level << " cut " << cut;
                ASSERT_GE(n, 0);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, v.raw.begin()));
            }
        }
}

TEST_F(FastLZVectors, CorruptedBlocksStayInsideTheirBuffers)
{
    // Flipped bytes may still form a valid block; what matters is that decoding stays within the
    // input and the output room (the sanitizer build checks every access).
    const auto& v = *std::find_if(s_vectors.begin(), s_vectors.end(),
                                  [](const Vector& x) { return x.name == "text-8193"; });
    for (int level : {1, 2})
    {
        const Bytes packed = block(v.name, level, kMatchedRelease);
        const Bytes noise = randomBytes(4000, 77u + unsigned(level));
        for (std::size_t i = 0; i + 2 < noise.size(); i += 3)
        {
            Bytes damaged = packed;
            const std::size_t at = (std::size_t(noise[i]) << 8 | noise[i + 1]) % damaged.size();
            damaged[at] ^= std::uint8_t(noise[i + 2] | 1);
            Bytes out(v.raw.size());
            const int n = decompress(damaged, out);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, int(out.size()));
        }
    }
}
