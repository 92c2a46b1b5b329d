// Core Foundation stand-ins: reference counts, containers holding their values, and the
// conversion of class-information dictionaries to and from property lists.
#include <gtest/gtest.h>

#include <cstring>

#include "CFArray_LINUX.h"
#include "CFData_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFNumber_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"

using namespace ZT::MACOS;

namespace {
// The caller owns the returned string and has to release it.
CFStringRef str(const char* s) { return CFStringObject::createWithBytes(s, std::strlen(s), eCFEncodingUTF8); }
// A failed cast gives an empty text, so a comparison with the expected text fails without touching
// a null pointer.
std::string utf8(CFTypeRef s) {
    std::string out;
    if (auto* p = cfCast<CFStringObject>(s)) p->getBytes(eCFEncodingUTF8, 0, out);
    return out;
}
}  // namespace

TEST(CFObjects, ContainersRetainWhatTheyHoldAndReleaseItWithThemselves) {
    // The count covers the whole process, so the test compares with this starting value and not
    // with zero.
    const long live = CFTypeObject::liveObjects();
    CFDataRef data = CFDataObject::create("abc", 3);
    CFNumberRef number = CFNumberObject::createInteger(-7);
    CFDictionaryRef dict = CFDictionaryObject::create();
    dict->setValue("data", data);
    dict->setValue("n", number);
    // One reference is the creator's, the other the dictionary's.
    EXPECT_EQ(data->retainCount(), 2);
    dict->setValue("n", data);  // replacing releases the old value
    EXPECT_EQ(number->retainCount(), 1);
    // The creator holds one reference and the keys "data" and "n" one each: a value stored twice
    // is retained twice.
    EXPECT_EQ(data->retainCount(), 3);
    CFTypeRef items[] = {data, number};
    CFArrayRef array = CFArrayObject::createWithObjects(items, 2);
    EXPECT_EQ(number->retainCount(), 2);
    // The address of a plain variable is no object, so the array hands it back by valueAt() only,
    // and objectAt() answers null.
    const void* plain[] = {&live};
    CFArrayRef pointers = CFArrayObject::createWithPointers(plain, 1);
    EXPECT_EQ(pointers->valueAt(0), &live);
    EXPECT_EQ(pointers->objectAt(0), nullptr);
    // Two values and three containers. Storing a value adds references, not objects.
    EXPECT_EQ(CFTypeObject::liveObjects(), live + 5);
    // Setting null removes the key, which leaves only "n".
    dict->setValue("data", nullptr);
    EXPECT_EQ(dict->count(), 1u);
    // Gives up the creator's references, containers first. The data object still has three here,
    // from its creator, the key "n" and the array, and goes with the last.
    for (CFTypeRef o : {CFTypeRef(dict), CFTypeRef(array), CFTypeRef(pointers), CFTypeRef(data), CFTypeRef(number)})
        o->release();
    EXPECT_EQ(CFTypeObject::liveObjects(), live);
    // One null among the objects refuses the whole array, so there is nothing to release.
    CFTypeRef withNull[] = {nullptr};
    EXPECT_EQ(CFArrayObject::createWithObjects(withNull, 1), nullptr);
}

TEST(CFObjects, NumbersConvertOnlyWhenTheyFit) {
    int64_t v = 0;
    // The fraction is cut off towards zero: -2.75 gives -2, where rounding down would give -3.
    CFNumberRef f = CFNumberObject::createFloat(-2.75);
    EXPECT_TRUE(f->getInteger(v));
    EXPECT_EQ(v, -2);
    f->release();
    // Far above the largest 64-bit integer, about 9.2e18, so the conversion reports failure.
    f = CFNumberObject::createFloat(1e300);
    EXPECT_FALSE(f->getInteger(v));
    f->release();
}

TEST(CFObjects, ClassInfoRoundTripsThroughAnXmlPropertyList) {
    const long live = CFTypeObject::liveObjects();
    CFDictionaryRef d = CFDictionaryObject::create();
    CFNumberRef type = CFNumberObject::createInteger(0x61756678);  // 'aufx'
    // The length is passed because the first byte is zero and would end a C string. The byte FF
    // never occurs in UTF-8, so the data could not stand in the XML as raw text.
    CFDataRef data = CFDataObject::create("\x00\x01\xFF", 3);
    // The bytes C3 A9 are one accented letter in UTF-8, which must survive both directions.
    CFStringRef name = str("Pr\xC3\xA9set");
    d->setValue("type", type);
    d->setValue("data", data);
    d->setValue("name", name);
    std::string xml;
    ASSERT_TRUE(writeXmlPropertyList(d, xml));
    EXPECT_NE(xml.find("<key>type</key>"), std::string::npos);
    EXPECT_NE(xml.find("<integer>1635083896</integer>"), std::string::npos);
    EXPECT_NE(xml.find("AAH/"), std::string::npos);  // base64 of 00 01 FF

    // The caller owns the parsed tree. The values taken from it below are borrowed and go when the
    // tree is released.
    CFTypeRef back = createFromPropertyListBytes(xml);
    auto* bd = cfCast<CFDictionaryObject>(back);
    ASSERT_NE(bd, nullptr);
    int64_t t = 0;
    ASSERT_TRUE(cfCast<CFNumberObject>(bd->getValue("type"))->getInteger(t));
    EXPECT_EQ(t, 0x61756678);
    auto* bdata = cfCast<CFDataObject>(bd->getValue("data"));
    ASSERT_NE(bdata, nullptr);
    ASSERT_EQ(bdata->length(), 3u);
    EXPECT_EQ(std::memcmp(bdata->bytes(), "\x00\x01\xFF", 3), 0);
    EXPECT_EQ(utf8(bd->getValue("name")), "Pr\xC3\xA9set");
    for (CFTypeRef o : {back, CFTypeRef(d), CFTypeRef(type), CFTypeRef(data), CFTypeRef(name)}) o->release();
    EXPECT_EQ(CFTypeObject::liveObjects(), live);

    // Unreadable and empty input both give null, not an empty object.
    EXPECT_EQ(createFromPropertyListBytes("not a property list"), nullptr);
    EXPECT_EQ(createFromPropertyListBytes(""), nullptr);
    const void* plain[] = {nullptr};
    CFArrayRef pointers = CFArrayObject::createWithPointers(plain, 1);
    EXPECT_FALSE(writeXmlPropertyList(pointers, xml));  // plain pointers are no property list
    pointers->release();
}
