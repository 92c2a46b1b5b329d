#include "ClassFactory_GP.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

namespace ZT::GP::OBJC {

using ZT::MACOS::ClassRegistry;

ClassFactory::~ClassFactory()
{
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
    const ZT::MACOS::ObjCIvar* v = ClassRegistry::getInstanceVariable(ClassRegistry::getClassOf(obj), name);
    if (v == nullptr || v->size < size)
        return nullptr;
    return reinterpret_cast<uint8_t*>(obj) + v->offset;
}

}  // namespace

id getIvarPtr(id obj, const char* name)
{
    id value = nullptr;
    if (void* p = ivarStorage(obj, name, sizeof(id)))
        std::memcpy(&value, p, sizeof(id));
    return value;
}

void setIvarPtr(id obj, const char* name, id value)
{
    if (void* p = ivarStorage(obj, name, sizeof(id)))
        std::memcpy(p, &value, sizeof(id));
}

uint32_t getIvarUInt32(id obj, const char* name)
{
    uint32_t value = 0;
    if (void* p = ivarStorage(obj, name, sizeof(value)))
        std::memcpy(&value, p, sizeof(value));
    return value;
}

void setIvarUInt32(id obj, const char* name, uint32_t value)
{
    if (void* p = ivarStorage(obj, name, sizeof(value)))
        std::memcpy(p, &value, sizeof(value));
}

float getIvarFloat(id obj, const char* name)
{
    float value = 0.0f;
    if (void* p = ivarStorage(obj, name, sizeof(value)))
        std::memcpy(&value, p, sizeof(value));
    return value;
}

void setIvarFloat(id obj, const char* name, float value)
{
    if (void* p = ivarStorage(obj, name, sizeof(value)))
        std::memcpy(p, &value, sizeof(value));
}

}  // namespace ZT::GP::OBJC
