/*
 * Checks how a factory builds a runtime class into a slot that the caller owns: it finds a free
 * name, takes variables, protocols and methods, registers the class and disposes of it when
 * destroyed. The factory works on the slot itself, so the slot must outlive it, and emptying the
 * slot takes the class out of its hands. Registered names are shared by the whole process, so the
 * tests use separate names and leave no class behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClassFactory_GP.h"

using namespace ZT::GP::OBJC;
using ZT::MACOS::ClassRegistry;

namespace {

void dummyImp() {}

}  // namespace

TEST(ClassFactory, TakenNamesGetAFourDigitCounter)
{
    Class slot1 = nullptr, slot2 = nullptr, slot3 = nullptr;
    // Held by pointer so that it can be destroyed before f2, which has to keep its numbered class.
    auto f1 = std::make_unique<ClassFactory>(slot1);
    ASSERT_TRUE(f1->generateUniqueClass("ZTTestListener", "NSObject"));
    f1->doRegister();
    EXPECT_STREQ(f1->getClassName(), "ZTTestListener");
    EXPECT_EQ(ClassRegistry::getClass("ZTTestListener"), slot1);
    EXPECT_EQ(ClassRegistry::getSuperclass(slot1), ClassRegistry::getClass("NSObject"));

    // Another module built the same class: numbered variants.
    ClassFactory f2(slot2);
    ASSERT_TRUE(f2.generateUniqueClass("ZTTestListener", "NSObject"));
    f2.doRegister();
    EXPECT_STREQ(f2.getClassName(), "ZTTestListener0001");
    {
        ClassFactory f3(slot3);
        ASSERT_TRUE(f3.generateUniqueClass("ZTTestListener", "NSObject"));
        // The plain name and 0001 are both taken, so the counter moves on to 0002. The name is
        // settled before registration.
        EXPECT_STREQ(f3.getClassName(), "ZTTestListener0002");
        f3.doRegister();
    }
    // Destruction disposes of the class and empties the slot.
    EXPECT_EQ(slot3, nullptr);
    EXPECT_EQ(ClassRegistry::getClass("ZTTestListener0002"), nullptr);

    f1.reset();
    EXPECT_EQ(slot1, nullptr);
    EXPECT_EQ(ClassRegistry::getClass("ZTTestListener"), nullptr);
    EXPECT_NE(ClassRegistry::getClass("ZTTestListener0001"), nullptr);
}

TEST(ClassFactory, UnknownSuperclassRequestsARootClass)
{
    Class slot = nullptr;
    ClassFactory f(slot);
    // Generation still succeeds, but the class has no superclass, so a lookup finds no inherited
    // method whose types it could copy.
    ASSERT_TRUE(f.generateUniqueClass("ZTTestRoot", "NoSuchSuperclass"));
    EXPECT_EQ(ClassRegistry::getSuperclass(slot), nullptr);
    EXPECT_FALSE(f.addMethodByLookup("init", dummyImp));  // nothing to inherit from
}

TEST(ClassFactory, DestroyingAFactoryWhoseSlotWasEmptiedDoesNothing)
{
    Class slot = nullptr;
    Class kept = nullptr;
    {
        ClassFactory f(slot);
        ASSERT_TRUE(f.generateUniqueClass("ZTTestEmptied", "NSObject"));
        f.doRegister();
        kept = slot;
        // With the slot empty the destructor finds nothing to dispose of, so the class stays
        // registered and the test must remove it.
        slot = nullptr;
        EXPECT_EQ(f.getClassName(), nullptr);
    }
    EXPECT_EQ(ClassRegistry::getClass("ZTTestEmptied"), kept);
    ClassRegistry::disposeClassPair(kept);
}

TEST(ClassFactory, MethodsProtocolsAndVariablesAreAddedBeforeRegistration)
{
    ClassRegistry::registerProtocol("ZTTestPasteboardWriting");
    Class slot = nullptr;
    ClassFactory f(slot);
    ASSERT_TRUE(f.generateUniqueClass("ZTTestView", "NSObject"));
    // The third argument is the alignment as a power of two, as in the Objective-C runtime: 3
    // stands for 8 bytes, 2 for 4.
    EXPECT_TRUE(f.addMemberVar("m_pOwner", sizeof(void*), 3, "^v"));
    EXPECT_TRUE(f.addMemberVar("m_iTag", 4, 2, "I"));
    EXPECT_TRUE(f.addMemberVar("m_fScale", 4, 2, "f"));
    EXPECT_FALSE(f.addMemberVar("m_iTag", 4, 2, "I"));  // taken
    EXPECT_TRUE(f.addProtocol("ZTTestPasteboardWriting"));
    EXPECT_FALSE(f.addProtocol("ZTTestNoSuchProtocol"));
    EXPECT_TRUE(f.addMethodByLookup("dealloc", dummyImp));
    // The lookup copied the types of the inherited method: void result, object, selector. A
    // selector the superclass lacks needs addMethod with explicit types.
    EXPECT_STREQ(ClassRegistry::getInstanceMethodTypes(slot, "dealloc"), "v@:");
    EXPECT_FALSE(f.addMethodByLookup("onDeviceDidMount:", dummyImp));  // not inherited
    EXPECT_TRUE(f.addMethod("onDeviceDidMount:", dummyImp, "v@:^:"));
    EXPECT_FALSE(f.addMethod("onDeviceDidMount:", dummyImp, "v@:^:"));
    f.doRegister();
    EXPECT_FALSE(f.addMemberVar("m_late", 4, 2, "I"));  // layout is fixed once registered

    id obj = ClassRegistry::createInstance(slot);
    ASSERT_NE(obj, nullptr);
    // A new instance starts zeroed, so the pointer reads null before its first write.
    EXPECT_EQ(getIvarPtr(obj, "m_pOwner"), nullptr);
    setIvarPtr(obj, "m_pOwner", obj);
    setIvarUInt32(obj, "m_iTag", 0xDEADBEEF);
    setIvarFloat(obj, "m_fScale", 2.5f);
    EXPECT_EQ(getIvarPtr(obj, "m_pOwner"), obj);
    EXPECT_EQ(getIvarUInt32(obj, "m_iTag"), 0xDEADBEEFu);
    EXPECT_EQ(getIvarFloat(obj, "m_fScale"), 2.5f);

    // Unknown variables read as zero and are not written.
    EXPECT_EQ(getIvarUInt32(obj, "m_missing"), 0u);
    EXPECT_EQ(getIvarPtr(obj, "m_missing"), nullptr);
    EXPECT_EQ(getIvarFloat(obj, "m_missing"), 0.0f);
    setIvarUInt32(obj, "m_missing", 7);
    // A variable narrower than the access is not touched either.
    EXPECT_EQ(getIvarPtr(obj, "m_iTag"), nullptr);
    EXPECT_EQ(getIvarUInt32(nullptr, "m_iTag"), 0u);
    // The instance has to go first, because f disposes of its class at the end of the test.
    ClassRegistry::disposeInstance(obj);
}
