#pragma once
// Stand-in for the Cocoa class runtime's class registry. There is no message dispatch here:
// it keeps classes by name with their superclass, instance variables, methods and protocols,
// lays out instances, and answers the look-ups that building classes at run time needs.
// All operations are thread-safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZT::MACOS {

struct ObjCProtocol;
struct ObjCClass;
using Class = ObjCClass*;
using Protocol = ObjCProtocol*;

// An instance: the class pointer, then the instance variables.
struct ObjCObject {
    Class isa;
};
using id = ObjCObject*;
using SEL = const char*;
using IMP = void (*)();

struct ObjCIvar {
    std::string name;
    std::string types;
    size_t size = 0;
    size_t offset = 0;
};

class ClassRegistry {
public:
    // A registered class of that name; null for none (pairs not yet registered are not found).
    static Class getClass(const char* name);
    // A new, unregistered class; null when the name is in use (registered or not) or empty.
    // A null superclass makes a root class.
    static Class allocateClassPair(Class superclass, const char* name, size_t extraBytes);
    static void registerClassPair(Class cls);
    // Forgets the class; its instances must be gone.
    static void disposeClassPair(Class cls);
    static const char* getName(Class cls);
    static Class getSuperclass(Class cls);

    // Only before registration, and not for a name the class already has; alignment up to
    // 16 bytes (log2 4), the alignment of an instance.
    static bool addIvar(Class cls, const char* name, size_t size, uint8_t alignLog2, const char* types);
    // False when the class itself already has the selector.
    static bool addMethod(Class cls, SEL sel, IMP imp, const char* types);
    static bool addProtocol(Class cls, Protocol protocol);
    static bool conformsToProtocol(Class cls, Protocol protocol);

    // Looked up in the class and its superclasses; null when none.
    static const char* getInstanceMethodTypes(Class cls, SEL sel);
    static IMP getInstanceMethodImplementation(Class cls, SEL sel);
    static const ObjCIvar* getInstanceVariable(Class cls, const char* name);
    static size_t getInstanceSize(Class cls);

    static Protocol getProtocol(const char* name);
    // Registers a protocol (idempotent) and returns it.
    static Protocol registerProtocol(const char* name);

    // Zero-filled instance of a registered class; null for an unregistered one.
    static id createInstance(Class cls);
    static void disposeInstance(id obj);
    static Class getClassOf(id obj) { return obj != nullptr ? obj->isa : nullptr; }
};

}  // namespace ZT::MACOS
