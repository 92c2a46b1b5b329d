/*
 * Serves bundle resources from plain files, each read whole into a heap record that the caller
 * sees as a handle. Opening a map appends it to a list kept per thread, lookups use the last
 * entry, and closing frees the handles still listed in that map. Detaching takes a handle off its
 * map's list, and from then on DisposeHandle is what frees it.
 */
#include "ResourceManager_LINUX.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <filesystem>
#include <vector>

#include "FileStreams_LINUX.h"

namespace ZT::MACOS {

namespace fs = std::filesystem;

struct HandleRecord {
    std::unique_ptr<char[]> data;
    size_t size = 0;
    int lockCount = 0;
    bool detached = false;
    ResFileRefNum owner = 0;  // the map that still owns it; 0 once detached
};

namespace {

struct OpenMap {
    ResFileRefNum refNum;
    std::string folder;            // <resources>/Resources
    std::vector<Handle> handles;   // loaded and not detached
};

// Resource maps are per thread: every lookup opens, reads and closes its map on one thread.
thread_local std::vector<OpenMap> t_maps;
thread_local ResFileRefNum t_nextRefNum = 1;

// The folder name of a type code, or empty when the code cannot name a folder.
std::string typeFolder(ResType type)
{
    // Takes the code's bytes from the most significant down: 0x53545220 gives 'S', 'T', 'R', ' '.
    std::string name(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((type >> (8 * (3 - i))) & 0xFF);
        if (c < 0x20 || c > 0x7E || c == '/')
            return std::string();
        name[static_cast<size_t>(i)] = c;
    }
    if (name == ".   " || name == "..  ")
        return std::string();
    return name;
}

void freeHandle(Handle h)
{
    delete h;
}

}  // namespace

ResFileRefNum CFBundleOpenBundleResourceMap(Bundle* bundle)
{
    if (bundle == nullptr)
        return -1;
    ResFileRefNum ref = t_nextRefNum;
    // Wraps from 32767 to 1, so a reference number is never 0, the owner of a detached handle, nor
    // -1, the failure result.
    t_nextRefNum = static_cast<ResFileRefNum>(t_nextRefNum == INT16_MAX ? 1 : t_nextRefNum + 1);
    t_maps.push_back(OpenMap{ref, (fs::path(bundle->resourcesPath()) / "Resources").string(), {}});
    return ref;
}

void CFBundleCloseBundleResourceMap(Bundle*, ResFileRefNum refNum)
{
    auto it = std::find_if(t_maps.begin(), t_maps.end(), [&](const OpenMap& m) { return m.refNum == refNum; });
    if (it == t_maps.end())
        return;
    for (Handle h : it->handles)
        freeHandle(h);
    t_maps.erase(it);
}

Handle Get1Resource(ResType type, ResID id)
{
    if (t_maps.empty())
        return nullptr;
    OpenMap& map = t_maps.back();
    const std::string folder = typeFolder(type);
    if (folder.empty())
        return nullptr;
    const fs::path file = fs::path(map.folder) / folder / std::to_string(id);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return nullptr;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec)
        return nullptr;
    InputFileStream in(file);
    if (!in)
        return nullptr;
    auto h = std::make_unique<HandleRecord>();
    h->size = static_cast<size_t>(size);
    h->data.reset(new char[h->size > 0 ? h->size : 1]);
    // A file that yields fewer bytes than its measured size gives null, and the unique_ptr frees
    // the record.
    if (h->size > 0 && !in.read(h->data.get(), static_cast<std::streamsize>(h->size)))
        return nullptr;
    h->owner = map.refNum;
    // Listed before release gives up ownership, so the record is still freed if push_back throws.
    map.handles.push_back(h.get());
    return h.release();
}

void DetachResource(Handle h)
{
    if (h == nullptr || h->detached)
        return;
    for (OpenMap& m : t_maps) {
        // Taking the handle off the list is what keeps closing the map from freeing it. Only the
        // calling thread's maps are searched, so detach on the thread that loaded the handle.
        if (m.refNum == h->owner)
            m.handles.erase(std::remove(m.handles.begin(), m.handles.end(), h), m.handles.end());
    }
    h->detached = true;
    h->owner = 0;
}

void ReleaseResource(Handle h)
{
    if (h == nullptr || h->detached)
        return;
    for (OpenMap& m : t_maps) {
        // The list entry must go before the record is freed, or closing the map would free it a
        // second time.
        if (m.refNum == h->owner)
            m.handles.erase(std::remove(m.handles.begin(), m.handles.end(), h), m.handles.end());
    }
    freeHandle(h);
}

void HLock(Handle h)
{
    if (h != nullptr)
        ++h->lockCount;
}

void HUnlock(Handle h)
{
    // An unlock without a matching lock leaves the count at 0.
    if (h != nullptr && h->lockCount > 0)
        --h->lockCount;
}

long GetHandleSize(Handle h)
{
    return h != nullptr ? static_cast<long>(h->size) : 0;
}

void* HandleData(Handle h)
{
    return h != nullptr && h->size > 0 ? h->data.get() : nullptr;
}

void DisposeHandle(Handle h)
{
    // A handle still owned by a map is freed when that map closes.
    if (h != nullptr && h->detached)
        freeHandle(h);
}

}  // namespace ZT::MACOS
