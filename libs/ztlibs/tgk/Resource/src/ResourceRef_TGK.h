#pragma once
// The holder a font or control keeps for one resource it uses: the id and the resource it
// acquired from a manager (null when none). It does not release on destruction: the owner
// releases, through the manager it acquired from, before it goes away.
#include <cstdint>

namespace ZT::TGK::DETAIL {

class ResourceRefBase {
public:
    unsigned getID() const { return m_iID; }

protected:
    uint32_t m_iID = 0;
};

template <class T, class Manager>
class ResourceRef : public ResourceRefBase {
public:
    T* get() const { return m_pResource; }

    // A different id first releases what is held; then, with a manager and nothing held, a
    // non-zero id is acquired.
    void setID(unsigned id, Manager* manager)
    {
        if (id != m_iID) {
            release(manager);
            m_iID = id;
        }
        acquire(manager);
    }
    // Stores the id without acquiring; what is held must have been released.
    void assignID(unsigned id) { m_iID = id; }
    T* acquire(Manager* manager, bool flag = false)
    {
        if (manager && !m_pResource && m_iID != 0)
            m_pResource = manager->allocResource(m_iID, flag);
        return m_pResource;
    }
    void release(Manager* manager)
    {
        if (m_pResource && manager)
            manager->releaseResource(m_iID);
        m_pResource = nullptr;
    }

private:
    T* m_pResource = nullptr;
};

}  // namespace ZT::TGK::DETAIL
