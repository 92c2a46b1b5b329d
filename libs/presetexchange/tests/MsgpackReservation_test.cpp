// How much memory the MessagePack decoder takes for an input: container headers whose counts the
// data does not back must not make it reserve for them, alone or nested, so that the memory a
// read holds stays within a multiple of the input. Measured through the sanitizer allocator's
// hooks; builds without them skip.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "MsgpackStorage_DLV.h"

extern "C" {
// The sanitizer allocator's hooks (ASan, TSan); absent, and so null, in other builds.
__attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                                    void (*)(const volatile void*));
__attribute__((weak)) std::size_t __sanitizer_get_allocated_size(const volatile void*);
}

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void onMalloc(const volatile void*, std::size_t size) {
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const long long now = g_current.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void onFree(const volatile void* p) {
    if (g_counting.load(std::memory_order_relaxed) && p)
        g_current.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}

bool hooksAvailable() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks && __sanitizer_get_allocated_size &&
                                  __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
    return installed;
}

// Bytes the heap held at most during one read, above what it held before.
long long peakDuringRead(const std::string& input, bool& result) {
    g_current = 0;
    g_peak = 0;
    g_counting = true;
    {
        msgpackStorage::Value out;
        result = msgpackStorage::read(input.data(), input.size(), out);
    }
    g_counting = false;
    return g_peak.load();
}

constexpr std::size_t kMiB = 1u << 20;

// `depth` headers of the form `head` + a 4-byte big-endian count, each nested as the first element
// of the one before, then zero bytes (positive fixint 0) up to 1 MiB.
std::string nestedHeaders(unsigned char head, uint32_t count, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) {
        s.push_back(static_cast<char>(head));
        for (int b = 3; b >= 0; --b)
            s.push_back(static_cast<char>((count >> (8 * b)) & 0xFF));
    }
    s.resize(kMiB, '\0');
    return s;
}

}  // namespace

TEST(MsgpackReservation, NestedHeadersThatTheDataCannotBackReserveNothingForTheirCounts) {
    if (!hooksAvailable())
        GTEST_SKIP() << "no allocator hooks in this build";
    // Each count alone fits in the bytes that follow its header, but the 60 of them together
    // announce 60 times what the buffer holds.
    const struct {
        const char* what;
        std::string input;
    } cases[] = {
        {"array 32 headers of 1000000 elements", nestedHeaders(0xDD, 1000000, 60)},
        {"map 32 headers of 500000 entries", nestedHeaders(0xDF, 500000, 60)},
        {"array 32 headers of 20000 elements", nestedHeaders(0xDD, 20000, 60)},
    };
    for (const auto& c : cases) {
        bool ok = true;
        const long long peak = peakDuringRead(c.input, ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_LT(peak, static_cast<long long>(c.input.size())) << c.what << ": peak " << peak << " bytes";
    }
}

TEST(MsgpackReservation, ValidInputTakesMemoryInProportionToItsSize) {
    if (!hooksAvailable())
        GTEST_SKIP() << "no allocator hooks in this build";
    // The densest valid input: one array of 1 MiB of one-byte elements. Each element costs one
    // decoded object (16 bytes, in blocks that grow by doubling) and one value (56 bytes): a
    // fixed multiple of its byte.
    const uint32_t n = kMiB - 5;
    std::string input = {'\xDD', static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                         static_cast<char>(n)};
    input.resize(kMiB, '\x01');
    bool ok = false;
    const long long peak = peakDuringRead(input, ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(peak, 128 * static_cast<long long>(kMiB)) << "peak " << peak << " bytes";
    // Nearly as many elements under 60 nested arrays, each holding the next and its share.
    std::string nested;
    const uint32_t share = 17000;
    for (int i = 0; i < 60; ++i) {
        nested += {'\xDD', static_cast<char>(share >> 24), static_cast<char>(share >> 16), static_cast<char>(share >> 8),
                   static_cast<char>(share)};
    }
    nested.resize(nested.size() + 60 * (share - 1) + 1, '\x01');
    ASSERT_LT(nested.size(), kMiB);
    const long long nestedPeak = peakDuringRead(nested, ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(nestedPeak, 128 * static_cast<long long>(nested.size())) << "peak " << nestedPeak << " bytes";
}
