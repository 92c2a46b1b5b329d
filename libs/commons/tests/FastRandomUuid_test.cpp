/*
 * Checks the version and variant bits and the uniqueness of generated UUIDs, first on one thread
 * and then with four threads that compete for the shared generator.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "FastRandomUuid_COMMONS.h"

using zt::commons::fastRandomUuid;

namespace {

bool isVersion4Variant10(const boost::uuids::uuid& u) {
    return (u.data[6] & 0xF0) == 0x40 && (u.data[8] & 0xC0) == 0x80;
}

}  // namespace

TEST(FastRandomUuid, SetsVersionAndVariantAndDoesNotRepeat) {
    std::set<boost::uuids::uuid> seen;
    for (int i = 0; i < 2000; ++i) {
        const boost::uuids::uuid u = fastRandomUuid();
        ASSERT_TRUE(isVersion4Variant10(u));
        // insert() reports false in second when the value is already in the set, so a repeat stops
        // the test.
        ASSERT_TRUE(seen.insert(u).second);
    }
}

TEST(FastRandomUuid, ConcurrentCallersAllGetVersion4Identifiers) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::vector<std::vector<boost::uuids::uuid>> results(kThreads);
    std::vector<std::thread> threads;
    // results has its full size before the threads start and each thread appends to its own
    // element, so no lock is needed; the joins must precede the reading below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kEach; ++i) results[t].push_back(fastRandomUuid());
        });
    for (auto& th : threads) th.join();
    std::set<boost::uuids::uuid> all;
    for (const auto& r : results)
        for (const auto& u : r) {
            EXPECT_TRUE(isVersion4Variant10(u));
            all.insert(u);
        }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}
