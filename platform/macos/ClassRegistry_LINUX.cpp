/*
 * Keeps a process-wide table of classes and protocols built at run time, and makes instances of
 * the classes. A class is allocated under a free name, given its ivars, then registered; only
 * after that can getClass find it or createInstance use it, and its ivars are closed. Lookups of
 * methods and ivars start at the class and climb the superclass chain, so the nearest definition
 * wins. The registry owns the classes and protocols and hands out plain pointers to them.
 */
#include "ClassRegistry_LINUX.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace ZT::MACOS {

struct ObjCProtocol {
    std::string name;
};

// Ivars sit behind unique_ptr so that pointers from getInstanceVariable stay valid while the
// vector grows. The superclass and protocol pointers keep nothing alive.
struct ObjCClass {
    std::string name;
    Class superclass = nullptr;
    bool registered = false;
    size_t instanceSize = sizeof(ObjCObject);
    std::vector<std::unique_ptr<ObjCIvar>> ivars;
    struct Method {
        std::string sel;
        IMP imp;
        std::string types;
    };
    std::vector<Method> methods;
    std::vector<Protocol> protocols;
};

namespace {

struct Registry {
    // Recursive because addIvar calls getInstanceVariable while holding it; a plain mutex would be
    // locked twice by one thread.
    std::recursive_mutex mutex;
    std::map<std::string, std::unique_ptr<ObjCClass>> classes;
    std::map<std::string, std::unique_ptr<ObjCProtocol>> protocols;

    Registry()
    {
        // The root class every Cocoa class derives from, with the methods subclasses look up.
        auto root = std::make_unique<ObjCClass>();
        root->name = "NSObject";
        root->registered = true;
        root->methods.push_back({"init", nullptr, "@@:"});
        root->methods.push_back({"dealloc", nullptr, "v@:"});
        classes.emplace(root->name, std::move(root));
    }
};

Registry& registry()
{
    static Registry* s_pRegistry = new Registry();  // outlives every static factory
    return *s_pRegistry;
}

// Callers hold the mutex. Selectors are compared by text, and a null sel ends the loop before it
// could reach a std::string comparison.
const ObjCClass::Method* findMethod(Class cls, SEL sel)
{
    for (; cls != nullptr && sel != nullptr; cls = cls->superclass)
        for (const auto& m : cls->methods)
            if (m.sel == sel)
                return &m;
    return nullptr;
}

}  // namespace

Class ClassRegistry::getClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = r.classes.find(name);
    return it != r.classes.end() && it->second->registered ? it->second.get() : nullptr;
}

Class ClassRegistry::allocateClassPair(Class superclass, const char* name, size_t extraBytes)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // Classes not yet registered count too, so a name is taken from allocation on, even while
    // getClass still returns null for it.
    if (r.classes.count(name) != 0)
        return nullptr;
    auto cls = std::make_unique<ObjCClass>();
    cls->name = name;
    cls->superclass = superclass;
    cls->instanceSize = (superclass != nullptr ? superclass->instanceSize : sizeof(ObjCObject)) + extraBytes;
    Class result = cls.get();
    r.classes.emplace(cls->name, std::move(cls));
    return result;
}

void ClassRegistry::registerClassPair(Class cls)
{
    if (cls == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    cls->registered = true;
}

// Frees the class with its methods and ivars, so subclasses and instances that still point to it
// must go first.
void ClassRegistry::disposeClassPair(Class cls)
{
    if (cls == nullptr)
        return;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = r.classes.find(cls->name);
    if (it != r.classes.end() && it->second.get() == cls)
        r.classes.erase(it);
}

const char* ClassRegistry::getName(Class cls)
{
    return cls != nullptr ? cls->name.c_str() : nullptr;
}

Class ClassRegistry::getSuperclass(Class cls)
{
    return cls != nullptr ? cls->superclass : nullptr;
}

bool ClassRegistry::addIvar(Class cls, const char* name, size_t size, uint8_t alignLog2, const char* types)
{
    if (cls == nullptr || name == nullptr || types == nullptr || alignLog2 > 4)
        return false;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // createInstance needs a registered class, so refusing here keeps offsets and size fixed once
    // instances exist. The name must also be new among the superclasses, as getInstanceVariable
    // climbs the chain.
    if (cls->registered || getInstanceVariable(cls, name) != nullptr)
        return false;
    const size_t align = size_t(1) << alignLog2;
    auto ivar = std::make_unique<ObjCIvar>();
    ivar->name = name;
    ivar->types = types;
    ivar->size = size;
    // Rounds up to the alignment, at most 16: size 12 with alignLog2 3 gives (12 + 7) & ~7 = 16,
    // and an 8-byte ivar there brings instanceSize to 24.
    ivar->offset = (cls->instanceSize + align - 1) & ~(align - 1);
    cls->instanceSize = ivar->offset + size;
    cls->ivars.push_back(std::move(ivar));
    return true;
}

bool ClassRegistry::addMethod(Class cls, SEL sel, IMP imp, const char* types)
{
    if (cls == nullptr || sel == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // Only this class's own list is checked, so a subclass can override an inherited method.
    // Registered classes may still gain methods.
    for (const auto& m : cls->methods)
        if (m.sel == sel)
            return false;
    cls->methods.push_back({sel, imp, types != nullptr ? types : ""});
    return true;
}

bool ClassRegistry::addProtocol(Class cls, Protocol protocol)
{
    if (cls == nullptr || protocol == nullptr)
        return false;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // Protocols are compared by address, which works because registerProtocol returns one object
    // per name.
    if (std::find(cls->protocols.begin(), cls->protocols.end(), protocol) != cls->protocols.end())
        return false;
    cls->protocols.push_back(protocol);
    return true;
}

bool ClassRegistry::conformsToProtocol(Class cls, Protocol protocol)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    for (; cls != nullptr; cls = cls->superclass)
        if (std::find(cls->protocols.begin(), cls->protocols.end(), protocol) != cls->protocols.end())
            return true;
    return false;
}

// The text belongs to the class; copy it before adding methods, since a growing vector may move
// its strings.
const char* ClassRegistry::getInstanceMethodTypes(Class cls, SEL sel)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    const ObjCClass::Method* m = findMethod(cls, sel);
    return m != nullptr ? m->types.c_str() : nullptr;
}

// Null means either no such method or one stored with a null imp, as NSObject's init and dealloc
// are; getInstanceMethodTypes tells the two apart.
IMP ClassRegistry::getInstanceMethodImplementation(Class cls, SEL sel)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    const ObjCClass::Method* m = findMethod(cls, sel);
    return m != nullptr ? m->imp : nullptr;
}

const ObjCIvar* ClassRegistry::getInstanceVariable(Class cls, const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    for (; cls != nullptr; cls = cls->superclass)
        for (const auto& v : cls->ivars)
            if (v->name == name)
                return v.get();
    return nullptr;
}

size_t ClassRegistry::getInstanceSize(Class cls)
{
    return cls != nullptr ? cls->instanceSize : 0;
}

Protocol ClassRegistry::getProtocol(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    auto it = r.protocols.find(name);
    return it != r.protocols.end() ? it->second.get() : nullptr;
}

Protocol ClassRegistry::registerProtocol(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // operator[] makes an empty slot for a new name; a known name keeps its earlier object.
    // Nothing removes protocols, so the pointer stays valid for the whole process.
    auto& slot = r.protocols[name];
    if (!slot) {
        slot = std::make_unique<ObjCProtocol>();
        slot->name = name;
    }
    return slot.get();
}

id ClassRegistry::createInstance(Class cls)
{
    if (cls == nullptr || !cls->registered)
        return nullptr;
    // Zeroed memory starts every ivar at zero, and no init method runs.
    auto* obj = static_cast<ObjCObject*>(std::calloc(1, std::max(cls->instanceSize, sizeof(ObjCObject))));
    if (obj != nullptr)
        obj->isa = cls;
    return obj;
}

// Null is accepted, as free ignores it. No dealloc method is called, so whatever the ivars own
// must be released before.
void ClassRegistry::disposeInstance(id obj)
{
    std::free(obj);
}

}  // namespace ZT::MACOS
