#pragma once
// Builds classes of the Cocoa class runtime under unique names, so that several bundles (or
// copies of one bundle) loaded into one process do not clash: a taken name gets a four-digit
// counter appended. Used on the loading thread while process-wide objects are constructed.
#include <cstddef>
#include <cstdint>

#include "ClassRegistry_LINUX.h"

namespace ZT::GP::OBJC {

using Class = ZT::MACOS::Class;
using id = ZT::MACOS::id;
using SEL = ZT::MACOS::SEL;
using IMP = ZT::MACOS::IMP;

class ClassFactory {
public:
    // Binds to the caller's process-wide class slot; builds nothing.
    explicit ClassFactory(Class& slot) : m_rClass(slot) {}
    // Disposes of the class held in the slot and empties the slot.
    ~ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    // Allocates a class pair named `name`, or name0001, name0002, ... when taken; stores it in
    // the slot (null when refused). An unknown superclass name requests a root class.
    bool generateUniqueClass(const char* name, const char* superclassName);
    // The adding operations work until doRegister; each answers the runtime's result.
    bool addProtocol(const char* protocolName);
    bool addMemberVar(const char* name, size_t size, uint8_t alignLog2, const char* types);
    bool addMethod(SEL sel, IMP imp, const char* types);
    // With the type encoding of the inherited method of that selector.
    bool addMethodByLookup(SEL sel, IMP imp);
    void doRegister();
    const char* getClassName() const;

private:
    Class& m_rClass;
};

// Instance-variable accessors: the object's own class (and its superclasses) are searched by
// name; an unknown variable reads as 0 / null and is not written.
id getIvarPtr(id obj, const char* name);
void setIvarPtr(id obj, const char* name, id value);
uint32_t getIvarUInt32(id obj, const char* name);
void setIvarUInt32(id obj, const char* name, uint32_t value);
float getIvarFloat(id obj, const char* name);
void setIvarFloat(id obj, const char* name, float value);

}  // namespace ZT::GP::OBJC
