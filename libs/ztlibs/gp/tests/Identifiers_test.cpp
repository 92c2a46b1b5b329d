/*
 * Checks small independent helpers: random identifiers, digests, Base64, tick arithmetic, shared
 * symbols, resource lookup, thread settings and the floating-point environment. Digests and Base64
 * are compared with published values, the rest with rules worked out in the tests. Changes that
 * would stick to a thread are made in a thread of their own or behind a saver, so they do not
 * reach the other tests.
 */
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cfenv>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CompiledResources_GP.h"
#include "FloatEnv_GP.h"
#include "Hash_GP.h"
#include "Symbol_GP.h"
#include "Thread_GP.h"
#include "Timer_GP.h"
#include "UUID_GP.h"

using namespace ZT::GP;

TEST(UUID, NilTextAndRandomVersionBits) {
    EXPECT_EQ(UUID().toString(), "00000000-0000-0000-0000-000000000000");
    UUID a, b;
    a.generateRandom();
    b.generateRandom();
    EXPECT_NE(a, b);
    for (const UUID& u : {a, b}) {
        const std::string t = u.toString();
        ASSERT_EQ(t.size(), 36u);
        // Character 14 is the upper half of byte 6, which holds the version, and character 19 the
        // upper half of byte 8. The top two bits of byte 8 are 10, so that digit can only be 8, 9,
        // a or b.
        EXPECT_EQ(t[14], '4');
        EXPECT_NE(std::string("89ab").find(t[19]), std::string::npos) << t;
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef-"), std::string::npos) << t;
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        EXPECT_EQ(u.bytes()[8] >> 6, 2);
    }
}

TEST(HASH, MatchesPublishedDigests) {
    // 56 bytes long: with the padding byte and the 8-byte length it comes to 65, one more than a
    // 64-byte block, so a second block is needed.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    struct Case {
        std::string in;
        int type;
        const char* hex;
    } cases[] = {
        {"", HASH::eMD5, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", HASH::eMD5, "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", HASH::eMD5, "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abc", HASH::eSHA1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {two, HASH::eSHA1, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abc", HASH::eSHA256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {two, HASH::eSHA256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abc", 0, ""},
        {"abc", 4, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HASH::getHash(c.in, c.type), c.hex) << c.in << " type " << c.type;
    // A null pointer counts as empty input whatever length is given, so this is the digest of the
    // empty text.
    EXPECT_EQ(HASH::getHash(nullptr, 5, HASH::eMD5), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(HASH::getHashBinary("abc", 3, HASH::eSHA1).size(), 20u);
    // An unknown type gives an empty result, not an exception.
    EXPECT_TRUE(HASH::getHashBinary("abc", 3, 0).empty());
}

TEST(Base64, MatchesRfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(binaryToBase64({reinterpret_cast<const unsigned char*>(in.data()), in.size()}), out) << in;
    // The bits split into 62, 63, 60 and 0, which reach the two characters outside letters and
    // digits, "+" and "/".
    const std::vector<unsigned char> bin{0xFB, 0xFF, 0x00};
    EXPECT_EQ(binaryToBase64(bin), "+/8A");
    // Long input: no line breaks.
    const std::vector<unsigned char> big(3000, 0);
    const std::string text = binaryToBase64(big);
    EXPECT_EQ(text.size(), 4000u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Timer, DurationArithmeticTruncates) {
    // Fatal, because the numbers below hold only for ticks of one nanosecond.
    ASSERT_EQ(Timer::getTicksPerSec(), 1000000000u);
    EXPECT_EQ(Timer::getShortDurationAsMS(0, 2500000), 2u);
    // The short duration is cut to 32 bits: 2^32 + 7 leaves 7, so it suits only spans below 2^32
    // ticks.
    EXPECT_EQ(Timer::getShortDuration(0, (1ull << 32) + 7), 7u);
    EXPECT_EQ(Timer::convertTicksToMS(1999999), 1u);
    // Multiplying by 1000 before dividing by the tick rate would overflow 64 bits here; the exact
    // quotient is expected.
    EXPECT_EQ(Timer::convertTicksToMS(~0ull), 18446744073709ull);  // no wrap in the product
    Timer t;
    EXPECT_EQ(t.startTicks(), 0u);
    t.doStart();
    t.doStop();
    // Equality is allowed, since both readings may fall on the same tick.
    EXPECT_GE(t.stopTicks(), t.startTicks());
    EXPECT_GT(t.startTicks(), 0u);
}

TEST(Symbol, EqualTextsShareOneEntryAcrossThreads) {
    const zt::symbol a(std::string("resource.type"));
    // Sized in advance so that each thread writes its own slot without a lock. The slots are read
    // only after all joins.
    std::vector<const std::string*> seen(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &zt::symbol(std::string("resource.type")).str(); });
    for (auto& th : threads) th.join();
    for (const auto* p : seen) EXPECT_EQ(p, &a.str());
    const zt::symbol b(std::string("resource.type"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Texts that agree up to an embedded NUL stay distinct.
    const zt::symbol c(std::string("x\0a", 3)), d(std::string("x\0b", 3));
    EXPECT_NE(c, d);
    EXPECT_NE(a, c);
}

TEST(CompiledResources, EveryLookupFails) {
    try {
        zt::compiled_resources::resolve_resource_data(zt::symbol(std::string("PNG")), 128);
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "resource not found");
    }
    EXPECT_TRUE(zt::compiled_resources::get_type_index_resource_map().empty());
}

TEST(Thread, NamesTheCallingThreadAndRefusesLongNames) {
    // The name and the scheduling policy stay with a thread, so a short-lived one takes them.
    std::thread([] {
        zt::this_thread::set_name("zt-worker");
        char name[32] = {};
        pthread_getname_np(zt::this_thread::native_handle(), name, sizeof name);
        EXPECT_STREQ(name, "zt-worker");
        try {
            zt::this_thread::set_name(std::string(64, 'n'));
            // Records the failure without leaving the lambda, so the priority check below still
            // runs.
            ADD_FAILURE() << "expected an exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Thread name is too long.");
        }
        zt::thread::set_low_priority(zt::this_thread::native_handle());
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        EXPECT_EQ(policy, SCHED_BATCH);
    }).join();
}

TEST(FloatEnv, ResetFlushesDenormalsAndSaverRestores) {
    const unsigned before = _mm_getcsr();
    {
        FloatEnvSaver saver;
        // Raises a flag first, so that the reset does not start from an untouched environment.
        std::feraiseexcept(FE_INEXACT);
        FloatEnvReset();
        // Flush-to-zero (0x8000), denormals-are-zero (0x0040) and all exceptions masked (0x1F80),
        // with no exception flag left set.
        EXPECT_EQ(_mm_getcsr(), 0x9FC0u);
        // volatile keeps the product from being worked out at compile time, where the run-time
        // mode would have no effect.
        volatile float tiny = 1e-38f;
        volatile float r = tiny * 1e-3f;  // denormal result flushed to zero
        EXPECT_EQ(r, 0.0f);
        unsigned short cw = 0;
        // The x87 unit has its own control word, which the MXCSR check above does not cover.
        asm volatile("fnstcw %0" : "=m"(cw));
        EXPECT_EQ(cw, 0x037Fu);
    }
    // Checked after the scope ends, because the saver restores the register in its destructor.
    EXPECT_EQ(_mm_getcsr(), before);
}
