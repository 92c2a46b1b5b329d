// FastLZ block compression and decompression at levels 1 and 2 on the text and float vectors,
// beside zlib level 1 on the same bytes. Throughput counts the raw bytes; "ratio" is packed
// size / raw size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fastlz.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 0: text, 1: floats. Read once from the codec's test data beside this source tree.
const Bytes& rawVector(int which)
{
    // Filled on the first call, before that benchmark's timed loop, so file reading is never
    // measured. If the lambda throws, the static stays unset and the next call tries again.
    static const std::vector<Bytes> s_aVectors = [] {
        // Found from this source's compile-time path: two parent_path steps drop the file name and
        // its folder, so the tree must still be there when the program runs.
        const std::filesystem::path dir =
            std::filesystem::path(__FILE__).parent_path().parent_path() / "libs/fastlz/tests/data/fastlz";
        std::vector<Bytes> loaded;
        // The order sets the index that callers pass: text is 0, floats 1.
        for (const char* name : {"text-200000.bin", "floats-150000.bin"}) {
            std::ifstream file(dir / name, std::ios::binary);
            if (!file)
                throw std::runtime_error(std::string("missing vector ") + name);
            loaded.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return loaded;
    }();
    // An index other than 0 or 1 throws std::out_of_range.
    return s_aVectors.at(size_t(which));
}

// Both directions count raw bytes, so their throughputs compare directly. As an example, 200000
// raw bytes packed to 50000 give a ratio of 0.25; above 1 the data grew.
void finish(benchmark::State& state, size_t raw, size_t packed)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw));
    state.counters["ratio"] = double(packed) / double(raw);
}

void BM_FastLZCompress(benchmark::State& state)
{
    const Bytes& src = rawVector(int(state.range(0)));
    const int level = int(state.range(1));
    // The compress call is not told the size of dst, so the buffer must hold the worst case, data
    // that does not shrink.
    Bytes dst(fastlz_compress_bound(src.size()));
    int packed = 0;
    for (auto _ : state) {
        packed = fastlz_compress_level(level, src.data(), int(src.size()), dst.data());
        benchmark::DoNotOptimize(packed);
    }
    finish(state, src.size(), size_t(packed));
}

void BM_FastLZDecompress(benchmark::State& state)
{
    const Bytes& src = rawVector(int(state.range(0)));
    Bytes packed(fastlz_compress_bound(src.size()));
    // Packed once, outside the timed loop; n, not the larger buffer size, is the block's length
    // for the decoder.
    const int n = fastlz_compress_level(int(state.range(1)), src.data(), int(src.size()), packed.data());
    Bytes out(src.size());
    for (auto _ : state) {
        // No level is passed, as the block itself records which one packed it.
        const int produced = fastlz_decompress(packed.data(), n, out.data(), int(out.size()));
        if (produced != int(src.size()))
            state.SkipWithError("block did not decode");
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, src.size(), size_t(n));
}

void BM_ZlibCompressLevel1(benchmark::State& state)
{
    const Bytes& src = rawVector(int(state.range(0)));
    Bytes dst(compressBound(uLong(src.size())));
    uLongf packed = 0;
    for (auto _ : state) {
        // compress2 reads this as the room in dst and overwrites it with the packed size, so
        // without the reset the next iteration would offer only that smaller size.
        packed = uLongf(dst.size());
        if (compress2(dst.data(), &packed, src.data(), uLong(src.size()), 1) != Z_OK)
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(dst.data());
    }
    finish(state, src.size(), size_t(packed));
}

void BM_ZlibDecompressLevel1(benchmark::State& state)
{
    const Bytes& src = rawVector(int(state.range(0)));
    Bytes packed(compressBound(uLong(src.size())));
    uLongf n = uLongf(packed.size());
    compress2(packed.data(), &n, src.data(), uLong(src.size()), 1);
    Bytes out(src.size());
    for (auto _ : state) {
        // Also room in, length out, so it is set afresh on every pass.
        uLongf produced = uLongf(out.size());
        if (uncompress(out.data(), &produced, packed.data(), n) != Z_OK || produced != src.size())
            state.SkipWithError("zlib failed");
        benchmark::DoNotOptimize(out.data());
    }
    finish(state, src.size(), size_t(n));
}

// Arguments: vector (0 text, 1 floats), FastLZ level.
BENCHMARK(BM_FastLZCompress)->ArgsProduct({{0, 1}, {1, 2}})->ArgNames({"floats", "level"});
// The product gives four runs, each vector at each level; "floats:0" in a run's name is the text
// vector.
BENCHMARK(BM_FastLZDecompress)->ArgsProduct({{0, 1}, {1, 2}})->ArgNames({"floats", "level"});
BENCHMARK(BM_ZlibCompressLevel1)->Arg(0)->Arg(1)->ArgName("floats");
BENCHMARK(BM_ZlibDecompressLevel1)->Arg(0)->Arg(1)->ArgName("floats");

}  // namespace
