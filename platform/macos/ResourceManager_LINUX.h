#pragma once
// Stand-in for the bundle resource maps of the resource manager.
//
// Mapping: a resource of type code T and id N of a bundle is the file
//     <bundle>/Contents/Resources/Resources/<TYPE>/<N>
// where TYPE is the four characters of T (first character from the most significant byte,
// spaces kept, e.g. "STR ") and N the id in decimal, with a leading '-' when negative
// (e.g. Resources/PICT/-16000). A type code holding a '/', a NUL or a non-printable character,
// or one that spells "." or "..", names no resource.
//
// Get1Resource looks only in the map opened last on the calling thread; handles it answers
// belong to that map until DetachResource, and are released when the map is closed.
#include <cstddef>
#include <cstdint>

#include "Bundle_LINUX.h"

namespace ZT::MACOS {

using ResType = uint32_t;
using ResID = int16_t;
using ResFileRefNum = int16_t;

struct HandleRecord;
using Handle = HandleRecord*;

// Makes the bundle's resources the current map of the calling thread. Answers a reference
// number > 0, or -1 when there is no bundle.
ResFileRefNum CFBundleOpenBundleResourceMap(Bundle* bundle);
// Closes a map opened on the calling thread; its undetached handles are released.
void CFBundleCloseBundleResourceMap(Bundle* bundle, ResFileRefNum refNum);

// The resource from the current map, or null (no map open, no such resource, unreadable).
Handle Get1Resource(ResType type, ResID id);
// The caller now owns the handle; it stays valid after the map closes (DisposeHandle frees it).
void DetachResource(Handle h);
void ReleaseResource(Handle h);  // releases a handle still owned by its map

void HLock(Handle h);
void HUnlock(Handle h);
long GetHandleSize(Handle h);  // 0 for null
// The handle's bytes; null for null or an empty handle.
void* HandleData(Handle h);
void DisposeHandle(Handle h);  // frees a detached handle

}  // namespace ZT::MACOS
