// Typed stream writes and reads of records of mixed values, against memcpy of the same bytes
// (what the stream adds is one storage call and the byte ordering per value). The counter
// x_reference is the stream's time as a multiple of the memcpy reference's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MemoryStream_GP.h"
#include "ReferenceTiming.h"

using ZT::GP::Endian;
using ZT::GP::IStorage;
using ZT::GP::MemoryStream;

namespace {

// Both benchmarks move 1024 records a pass, so a pass is 1024 * 19 = 19456 bytes.
constexpr int kRecords = 1024;
// The sum of the field sizes, 19 bytes, and not the size of a struct, which would include padding.
// The memcpy loops advance by the same 4, 4, 8, 2 and 1, so the flat buffers are filled and read
// exactly to their end.
constexpr size_t kRecordBytes = 4 + 4 + 8 + 2 + 1;  // u32, f32, f64, u16, bool

// Starts at the stream's current position, so a caller that repeats it must seek back first.
// BM_StreamRead reads the fields in this order; a change here needs the same change there.
void writeRecords(MemoryStream& s)
{
    for (int i = 0; i < kRecords; ++i) {
        s.writeU32(static_cast<uint32_t>(i));
        s.writeF32(static_cast<float>(i) * 0.5f);
        s.writeF64(static_cast<double>(i) * 0.25);
        s.writeU16(static_cast<uint16_t>(i));
        s.writeBoolean((i & 1) != 0);
    }
}

// The plain reference: the same values copied field by field with memcpy into a flat buffer.
double memcpyWriteOnce(std::vector<uint8_t>& buf)
{
    uint8_t* p = buf.data();
    for (int i = 0; i < kRecords; ++i) {
        const uint32_t a = static_cast<uint32_t>(i);
        const float b = static_cast<float>(i) * 0.5f;
        const double c = static_cast<double>(i) * 0.25;
        const uint16_t d = static_cast<uint16_t>(i);
        const uint8_t e = (i & 1) != 0;
        std::memcpy(p, &a, 4); p += 4;
        std::memcpy(p, &b, 4); p += 4;
        std::memcpy(p, &c, 8); p += 8;
        std::memcpy(p, &d, 2); p += 2;
        std::memcpy(p, &e, 1); p += 1;
    }
    // The two calls make the compiler treat the buffer as read by someone else. Without them it
    // could drop the copies, as nothing here uses the bytes.
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
    // The value means nothing: secondsPerCall needs a result to hand to DoNotOptimize.
    return 0;
}

double memcpyReadOnce(const std::vector<uint8_t>& buf)
{
    const uint8_t* p = buf.data();
    double sum = 0;
    for (int i = 0; i < kRecords; ++i) {
        uint32_t a; float b; double c; uint16_t d; uint8_t e;
        std::memcpy(&a, p, 4); p += 4;
        std::memcpy(&b, p, 4); p += 4;
        std::memcpy(&c, p, 8); p += 8;
        std::memcpy(&d, p, 2); p += 2;
        std::memcpy(&e, p, 1); p += 1;
        // Each field enters the sum, so no load can be left out as unused.
        sum += a + b + c + d + (e != 0);
    }
    return sum;
}

// Reports the stream's time per iteration as a multiple of the reference's: figures that
// compare across machines.
template <class Loop>
void runAgainstReference(benchmark::State& state, double referenceSeconds, Loop&& loop)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        loop();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With 1000 iterations in 0.02 s an iteration takes 20 us; against a reference of 10 us the
    // counter reads 2.0.
    state.counters["x_reference"] = elapsed / static_cast<double>(state.iterations()) / referenceSeconds;
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecordBytes));
}

void BM_StreamWrite(benchmark::State& state)
{
    std::vector<uint8_t> ref(kRecords * kRecordBytes);
    // Measured before the stream's loop, so the reference's run of 50 ms or more stays out of the
    // stream's time.
    const double refSeconds = secondsPerCall([&] { return memcpyWriteOnce(ref); });
    MemoryStream s;
    s.m_storage.init(IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    s.setByteOrder(static_cast<Endian::eByteOrder>(state.range(0)));
    runAgainstReference(state, refSeconds, [&] {
        // Back to the start, so that each iteration overwrites the same bytes and the stream does
        // not grow with the iteration count.
        s.m_storage.seek(0, IStorage::eSeekStart);
        writeRecords(s);
        benchmark::DoNotOptimize(s.getData());
        benchmark::ClobberMemory();
    });
}
// Registers one run per byte order; state.range(0) hands the value to setByteOrder.
BENCHMARK(BM_StreamWrite)->Arg(Endian::eLittleEndian)->Arg(Endian::eBigEndian);

void BM_StreamRead(benchmark::State& state)
{
    // With every byte 1 the u32 is 0x01010101, and the float and double are ordinary finite
    // numbers, so no special values slow the sum.
    const std::vector<uint8_t> ref(kRecords * kRecordBytes, 1);
    const double refSeconds = secondsPerCall([&] { return memcpyReadOnce(ref); });
    MemoryStream w;
    w.m_storage.init(IStorage::eReadWrite, size_t(0x40000), size_t(0x40000));
    w.setByteOrder(static_cast<Endian::eByteOrder>(state.range(0)));
    // Filled once, outside the timing, in the byte order that the reads use, as both go through
    // the same stream object.
    writeRecords(w);
    runAgainstReference(state, refSeconds, [&] {
        w.m_storage.seek(0, IStorage::eSeekStart);
        double sum = 0;
        for (int i = 0; i < kRecords; ++i) {
            // The same types in the same order as in writeRecords; the values carry no type mark
            // that this loop could check.
            sum += w.readU32();
            sum += w.readF32();
            sum += w.readF64();
            sum += w.readU16();
            sum += w.readBoolean();
        }
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_StreamRead)->Arg(Endian::eLittleEndian)->Arg(Endian::eBigEndian);

void BM_MemcpyWrite(benchmark::State& state)
{
    std::vector<uint8_t> buf(kRecords * kRecordBytes);
    for (auto _ : state)
        memcpyWriteOnce(buf);
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(BM_MemcpyWrite);

void BM_MemcpyRead(benchmark::State& state)
{
    const std::vector<uint8_t> buf(kRecords * kRecordBytes, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(memcpyReadOnce(buf));
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(BM_MemcpyRead);

void BM_StreamWString(benchmark::State& state)
{
    MemoryStream s;
    s.m_storage.init(IStorage::eReadWrite, size_t(0x10000), size_t(0x10000));
    // The text mixes ASCII with a two-byte and a three-byte UTF-8 character, so the conversion has
    // more than plain bytes to do. A hex escape runs on over hex digits; the "s" and the space
    // after the escapes end them.
    const std::string text = "Pr\xC3\xA9sence \xE2\x80\x94 Low Shelf 120 Hz";
    for (auto _ : state) {
        s.m_storage.seek(0, IStorage::eSeekStart);
        s.writeWString(text);
        // Rewinds to the string just written, so an iteration times the write and the read
        // together.
        s.m_storage.seek(0, IStorage::eSeekStart);
        benchmark::DoNotOptimize(s.readWString());
    }
}
BENCHMARK(BM_StreamWString);

}  // namespace
