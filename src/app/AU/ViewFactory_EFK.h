#pragma once
// The view factory a host finds by the class name the unit gives (its view property): asked for
// a view of an instance, it makes the instance's editor in the host's view. The host reaches
// the class through the bundle's exported class lookup. Main thread only.
#include <cstdint>

#include "AUCocoaUIView_COREAUDIO.h"

namespace ZT::MACOS {
class CFStringObject;
}

namespace ZT::AU {

// The class as the host sees it. Its views are editor controllers: the unit's editor in the
// host's view (its native id), at the editor's size; none when the unit is no live instance of
// this module or has no editor. Releasing one closes the editor, which leaves the instance's
// list.
using CocoaViewFactoryClass = AUCocoaViewFactoryClass;

// A new string with the factory's class name; the caller releases it.
ZT::MACOS::CFStringObject* getCocoaViewFactoryName();
// The class of that name, or null.
const CocoaViewFactoryClass* lookupViewFactoryClass(const char* name);

}  // namespace ZT::AU
