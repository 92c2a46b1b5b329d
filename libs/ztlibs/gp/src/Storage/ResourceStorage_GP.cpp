/*
 * Finds a resource by type and id and serves its bytes in place through an inner memory storage.
 * Lookup tries the resource manager first and the compiled table second; either way openInner
 * creates the view and opens this object. Transfers and seeks are forwarded, and the inner state
 * is copied back after each one. The view points into the locked handle, so the handle has to live
 * as long as the view does.
 */
#include "ResourceStorage_GP.h"

#include <exception>
#include <iostream>
#include <string>

#include "Bundle_LINUX.h"
#include "CompiledResources_GP.h"

namespace ZT::GP {

ResourceStorage::~ResourceStorage()
{
    release();
}

void ResourceStorage::release()
{
    // The view is deleted before the handle whose bytes it points at.
    delete m_pInner;
    m_pInner = nullptr;
    if (m_hResource != nullptr && ZT::MACOS::GetHandleSize(m_hResource) > 0) {
        ZT::MACOS::HUnlock(m_hResource);
        ZT::MACOS::DisposeHandle(m_hResource);
    } else if (m_hResource != nullptr) {
        ZT::MACOS::DisposeHandle(m_hResource);
    }
    m_hResource = nullptr;
    m_access = eAccessNone;
    m_state = eClosed;
}

void ResourceStorage::openInner(const void* data, size_t size)
{
    // The view never writes: the bytes belong to the handle or the compiled table.
    m_pInner = new MemoryStorage();
    m_pInner->init(eRead, const_cast<void*>(data), size);
    m_access = eRead;
    m_state = eOpen;
}

bool ResourceStorage::init(void* bundle, uint32_t id, const char* type)
{
    // Releasing first lets one object be initialised repeatedly, and a failed init leaves it
    // closed.
    release();
    if (type == nullptr)
        return false;
    // First character in the most significant byte; a shorter text leaves the rest 0.
    ZT::MACOS::ResType code = 0;
    bool ended = false;
    // "ab" gives 0x61620000. Once the terminator is seen, type is not read further, so a short
    // text is not overrun.
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = ended ? 0 : static_cast<uint8_t>(type[i]);
        ended = ended || c == 0;
        code = (code << 8) | c;
    }
    auto* b = static_cast<ZT::MACOS::Bundle*>(bundle);
    ZT::MACOS::ResFileRefNum ref = -1;
    if (b != nullptr)
        ref = ZT::MACOS::CFBundleOpenBundleResourceMap(b);
    // The resource manager gets the low 16 bits as a signed number, so id 40000 is looked up as
    // -25536. The compiled table gets the full id.
    ZT::MACOS::Handle h = ZT::MACOS::Get1Resource(code, static_cast<ZT::MACOS::ResID>(static_cast<int16_t>(id)));
    if (h != nullptr && ZT::MACOS::GetHandleSize(h) > 0) {
        // Detaching makes the handle independent of the resource map, which is closed below while
        // the handle stays in use. Locking keeps the bytes at a fixed address for the view.
        ZT::MACOS::DetachResource(h);
        ZT::MACOS::HLock(h);
    } else {
        // An empty resource counts as not found, which sends the lookup on to the compiled table.
        h = nullptr;
    }
    if (b != nullptr)
        ZT::MACOS::CFBundleCloseBundleResourceMap(b, ref);
    if (h == nullptr)
        return initWithCompiledResource(id, type);
    m_hResource = h;
    openInner(ZT::MACOS::HandleData(h), static_cast<size_t>(ZT::MACOS::GetHandleSize(h)));
    return true;
}

bool ResourceStorage::initWithCompiledResource(uint32_t id, const char* type)
{
    release();
    if (type == nullptr)
        return false;
    // An exception derived from std::exception becomes a message and a false result; the object is
    // already closed by then.
    try {
        const auto data = zt::compiled_resources::resolve_resource_data(zt::symbol(type), id);
        if (data.data() == nullptr)
            return false;
        openInner(data.data(), data.size());
        return true;
    } catch (const std::exception&) {
        std::cerr << "cannot resolve resource: " << type << " " << id << "\n";
        std::cerr.flush();
        return false;
    }
}

size_t ResourceStorage::read(void* dst, size_t n)
{
    // Reading at the end is passed on, and the inner storage decides the outcome. In the error
    // state nothing is transferred until a seek changes the state.
    if ((m_state != eOpen && m_state != eAtEnd) || m_pInner == nullptr)
        return 0;
    const size_t got = m_pInner->read(dst, n);
    m_state = m_pInner->getState();
    return got;
}

size_t ResourceStorage::write(const void* src, size_t n)
{
    if ((m_state != eOpen && m_state != eAtEnd) || m_pInner == nullptr)
        return 0;
    const size_t put = m_pInner->write(src, n);
    m_state = m_pInner->getState();
    return put;
}

int64_t ResourceStorage::getPos64() const
{
    if (m_state == eClosed || m_pInner == nullptr)
        return -1;
    return m_pInner->getPos64();
}

void ResourceStorage::seek64(int64_t offset, eSeekMode mode)
{
    if (m_pInner == nullptr)
        return;
    // A relative seek is ignored in the error state. Seeks from the start or end still go through
    // and can bring the state back.
    if (mode == eSeekCurrent && m_state != eOpen && m_state != eAtEnd)
        return;
    m_pInner->seek64(offset, mode);
    m_state = m_pInner->getState();
}

}  // namespace ZT::GP
