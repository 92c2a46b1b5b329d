/*
 * Builds a runtime class step by step through ClassRegistry, and reads or writes instance
 * variables by name. generateUniqueClass fills the slot supplied by the caller, the adding methods
 * work on the class held there, and doRegister ends the sequence. Because the slot is held by
 * reference, the caller's own variable changes when the class is allocated and again when the
 * destructor clears it. The accessors at the end need an object but no factory.
 */
#include "ClassFactory_GP.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

namespace ZT::GP::OBJC {

using ZT::MACOS::ClassRegistry;

ClassFactory::~ClassFactory()
{
    // A null slot, as after a refused allocation, has nothing to dispose of.
    if (m_rClass != nullptr) {
        ClassRegistry::disposeClassPair(m_rClass);
        m_rClass = nullptr;
    }
}

bool ClassFactory::generateUniqueClass(const char* name, const char* superclassName)
{
    if (name == nullptr)
        return false;
    Class superclass = ClassRegistry::getClass(superclassName);
    // With Foo and Foo0001 taken, the loop settles on Foo0002; each candidate starts again from
    // name, so suffixes do not pile up.
    std::string candidate = name;
    // The counter is not limited to four digits; the format only pads it.
    for (long counter = 1; ClassRegistry::getClass(candidate.c_str()) != nullptr; ++counter)
        candidate = fmt::format("{}{:04d}", name, counter);
    m_rClass = ClassRegistry::allocateClassPair(superclass, candidate.c_str(), 0);
    return m_rClass != nullptr;
}

bool ClassFactory::addProtocol(const char* protocolName)
{
    ZT::MACOS::Protocol p = ClassRegistry::getProtocol(protocolName);
    return p != nullptr && ClassRegistry::addProtocol(m_rClass, p);
}

bool ClassFactory::addMemberVar(const char* name, size_t size, uint8_t alignLog2, const char* types)
{
    return ClassRegistry::addIvar(m_rClass, name, size, alignLog2, types);
}

bool ClassFactory::addMethod(SEL sel, IMP imp, const char* types)
{
    return ClassRegistry::addMethod(m_rClass, sel, imp, types);
}

bool ClassFactory::addMethodByLookup(SEL sel, IMP imp)
{
    // The lookup goes through the class being built, so generateUniqueClass must have run; without
    // a match nothing is added and the answer is false.
    const char* types = ClassRegistry::getInstanceMethodTypes(m_rClass, sel);
    return types != nullptr && ClassRegistry::addMethod(m_rClass, sel, imp, types);
}

void ClassFactory::doRegister()
{
    ClassRegistry::registerClassPair(m_rClass);
}

const char* ClassFactory::getClassName() const
{
    return ClassRegistry::getName(m_rClass);
}

namespace {

// The variable's storage when it exists and holds at least `size` bytes.
void* ivarStorage(id obj, const char* name, size_t size)
{
    if (obj == nullptr)
        return nullptr;
    // A larger variable passes the size check: a 4-byte access to an 8-byte one touches its first
    // four bytes.
    const ZT::MACOS::ObjCIvar* v = ClassRegistry::getInstanceVariable(ClassRegistry::getClassOf(obj), name);
    if (v == nullptr || v->size < size)
        return nullptr;
    return reinterpret_cast<uint8_t*>(obj) + v->offset;
}

// The variable's value, or zero when it is missing or too small.
template <class T>
T readIvar(id obj, const char* name)
{
    T value{};
    if (void* p = ivarStorage(obj, name, sizeof(T)))
        std::memcpy(&value, p, sizeof(T));
    return value;
}

template <class T>
void writeIvar(id obj, const char* name, T value)
{
    if (void* p = ivarStorage(obj, name, sizeof(T)))
        std::memcpy(p, &value, sizeof(T));
}

}  // namespace

id getIvarPtr(id obj, const char* name) { return readIvar<id>(obj, name); }
// Copies the pointer alone; no retain or release happens here.
void setIvarPtr(id obj, const char* name, id value) { writeIvar(obj, name, value); }
uint32_t getIvarUInt32(id obj, const char* name) { return readIvar<uint32_t>(obj, name); }
void setIvarUInt32(id obj, const char* name, uint32_t value) { writeIvar(obj, name, value); }
float getIvarFloat(id obj, const char* name) { return readIvar<float>(obj, name); }
void setIvarFloat(id obj, const char* name, float value) { writeIvar(obj, name, value); }

}  // namespace ZT::GP::OBJC
