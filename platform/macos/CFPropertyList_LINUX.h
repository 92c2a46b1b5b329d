#pragma once
// Conversion between our Core Foundation objects and libplist nodes, so that property lists a
// unit hands out (class info) are stored and read as real property lists.
// Strings, data, numbers, arrays of objects and dictionaries convert; anything else does not.
#include <string>

#include "CFType_LINUX.h"

typedef void* plist_t;  // libplist's node handle, declared the same way

namespace ZT::MACOS {

// A new node tree (the caller frees it with plist_free), or null when something in the object
// cannot be converted.
plist_t copyToPlist(CFTypeRef object);
// A new object (count 1), or null when something in the tree cannot be converted.
CFTypeRef createFromPlist(plist_t node);

// The object as XML property-list text; false when it cannot be converted.
bool writeXmlPropertyList(CFTypeRef object, std::string& xml);
// A new object from XML or binary property-list bytes; null when they do not parse or convert.
CFTypeRef createFromPropertyListBytes(const std::string& bytes);

}  // namespace ZT::MACOS
