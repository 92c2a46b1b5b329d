// The in-place callable: no allocation, copies through the held type, size refusal on copying.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "InplaceFunction_SOUND.h"
#include "Item_SOUND.h"
#include "MemoryStream_GP.h"
#include "ReadContext_SOUND.h"
#include "ScopedObject_SOUND.h"

namespace {

using Function = zt::inplace_function<void(), 48>;

// The counters are static, so they outlast a test; tests that read them reset them first. With the
// copy constructor declared there is no implicit move, so moving a Counted also copies and is
// counted.
struct Counted {
    static inline int s_iLive = 0;
    static inline int s_iCalls = 0;
    Counted() { ++s_iLive; }
    Counted(const Counted&) { ++s_iLive; }
    ~Counted() { --s_iLive; }
    void operator()() const { ++s_iCalls; }
};

TEST(InplaceFunctionTest, EmptyWrapperCopiesEmptyAndDestroysQuietly)
{
    Function empty;
    Function copy(empty);
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.target_type(), typeid(void));
    EXPECT_THROW(copy(), std::bad_function_call);
}

TEST(InplaceFunctionTest, CopiesAndDestroysHeldObjectInPlace)
{
    Counted::s_iLive = 0;
    Counted::s_iCalls = 0;
    {
        Function f{Counted()};
        // The temporary is gone by the end of the statement above, so the one live object is the
        // copy held inside f.
        EXPECT_EQ(Counted::s_iLive, 1);
        Function g(f);
        EXPECT_EQ(Counted::s_iLive, 2);
        g();
        f();
        EXPECT_EQ(Counted::s_iCalls, 2);
        // Assigning an empty wrapper must destroy the callable g held, taking the live count from
        // 2 to 1 and leaving f alone.
        g = Function();
        EXPECT_EQ(Counted::s_iLive, 1);
        EXPECT_EQ(f.target_type(), typeid(Counted));
    }
    EXPECT_EQ(Counted::s_iLive, 0);
}

TEST(InplaceFunctionTest, CopyIntoSmallerCapacityRaisesLengthErrorWithItsText)
{
    // The payload alone fills the 48 bytes of Function; the holder around it needs more, so it
    // fits in 64 but not in 48.
    struct Wide {
        char bytes[48] = {};
        void operator()() const {}
    };
    zt::inplace_function<void(), 64> wide{Wide()};
    try {
        Function narrow(wide);
        FAIL() << "copy did not refuse";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "The object trying to be constructed exceeds internal storage size.");
    }
    // What fits is taken over.
    Counted::s_iCalls = 0;
    zt::inplace_function<void(), 64> small{Counted()};
    // The size of the held object decides, not the capacity of the source wrapper.
    Function narrow(small);
    narrow();
    EXPECT_EQ(Counted::s_iCalls, 1);
}

TEST(InplaceFunctionTest, PlacementCloneRefusesTooSmallCapacity)
{
    using Ptr = zt::stack_ptr<zt::function_base, 48, 8>;
    alignas(8) unsigned char dst[48];
    const zt::function_holder<Counted> src{Counted()};
    // With 4 bytes offered, the clone answers 0 and constructs nothing in dst, so there is nothing
    // to destroy afterwards.
    EXPECT_EQ(Ptr::placement_clone<zt::function_holder<Counted>>(&src, dst, 4), 0u);
    const size_t used = Ptr::placement_clone<zt::function_holder<Counted>>(&src, dst, 48);
    EXPECT_EQ(used, sizeof(zt::function_holder<Counted>));
    // dst is a raw array, so nothing else would run this destructor and the live count would stay
    // one too high.
    reinterpret_cast<zt::function_holder<Counted>*>(dst)->~function_holder();
}

// Records which class's hook ran.
class HookItem : public ZT::SOUND::Item {
public:
    void onItemReadInitiated(ZT::GP::Stream&, ZT::SOUND::ReadContext&) override { m_strRan = "derived"; }
    std::string m_strRan;
};

TEST(InplaceFunctionTest, BoundHookRunsMostDerivedOverrideAndReportsBindType)
{
    HookItem item;
    ZT::GP::MemoryStream stream;
    ZT::SOUND::ReadContext ctx;
    ZT::SOUND::Item* base = &item;
    // std::bind copies its arguments; std::ref makes it keep references instead, so the hook gets
    // this stream and context, which must outlive the bound call.
    auto bound = std::bind(&ZT::SOUND::Item::onItemReadInitiated, base, std::ref(stream), std::ref(ctx));
    static_assert(sizeof(zt::function_holder<decltype(bound)>) <= 48);
    Function f(bound);
    Function copy(f);
    copy();
    EXPECT_EQ(item.m_strRan, "derived");
    EXPECT_EQ(copy.target_type(), typeid(decltype(bound)));
}

TEST(InplaceFunctionTest, ScopedObjectRunsFirstAtOnceAndSecondAtEnd)
{
    std::string log;
    {
        ZT::SOUND::ScopedObject scope([&log] { log += "a"; }, [&log] { log += "b"; });
        EXPECT_EQ(log, "a");
    }
    EXPECT_EQ(log, "ab");
    {
        // An empty second wrapper must be skipped at scope end, since calling it would throw
        // std::bad_function_call out of a destructor.
        ZT::SOUND::ScopedObject scope([&log] { log += "c"; }, Function());
    }
    EXPECT_EQ(log, "abc");
}

}  // namespace
