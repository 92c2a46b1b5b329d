/*
 * Chains nodes in both directions and layers the duties by inheritance: the base only relinks, the
 * middle layer frees, the outer layer counts. Nothing is virtual; a layer's method hides the one
 * below and calls it, so a list has to be used through its outermost type or the count goes wrong.
 * The lists never allocate, and no destructor frees the nodes, so the holder has to call clear.
 */
#pragma once
// Intrusive doubly linked lists. The owner list frees its nodes through Owner::implDeleteItem,
// so the nodes may come from any allocator; the counted list keeps the node count.
#include <cstdint>

namespace ZT::GP::DETAIL {

template <class T>
struct ListItem {
    ListItem* prev;
    ListItem* next;
    T value;
};

template <class Item>
class ListBase {
public:
    using item_type = Item;

    Item* first() const { return m_pFirst; }
    Item* last() const { return m_pLast; }

    // A null pos means the end of the list, so the past-the-end result of a band search can be
    // passed straight in.
    void linkBefore(Item* pos, Item* n)
    {
        if (pos == nullptr) {
            linkAtEnd(n);
            return;
        }
        n->next = pos;
        n->prev = pos->prev;
        if (pos->prev != nullptr)
            pos->prev->next = n;
        else
            m_pFirst = n;
        pos->prev = n;
    }
    void linkAtEnd(Item* n)
    {
        n->next = nullptr;
        n->prev = m_pLast;
        if (m_pLast != nullptr)
            m_pLast->next = n;
        else
            m_pFirst = n;
        m_pLast = n;
    }
    // n must be in this list: a null prev or next is taken to mean that n is its first or last
    // node.
    void unlink(Item* n)
    {
        if (n->prev != nullptr)
            n->prev->next = n->next;
        else
            m_pFirst = n->next;
        if (n->next != nullptr)
            n->next->prev = n->prev;
        else
            m_pLast = n->prev;
        n->prev = n->next = nullptr;
    }
    // Forgets the nodes without freeing them (they have been handed over).
    void forget() { m_pFirst = m_pLast = nullptr; }

protected:
    Item* m_pFirst = nullptr;
    Item* m_pLast = nullptr;
};

template <class Base, class Owner>
class OwnerListImpl : public Base {
public:
    using Item = typename Base::item_type;

    void remove(Item* n)
    {
        Base::unlink(n);
        Owner::implDeleteItem(n);
    }
    void clear()
    {
        Item* n = Base::m_pFirst;
        Base::forget();
        while (n != nullptr) {
            // Read before the delete, since the link lives in the node being freed.
            Item* next = n->next;
            Owner::implDeleteItem(n);
            n = next;
        }
    }
};

template <class Base>
class CountedListImpl : public Base {
public:
    using Item = typename Base::item_type;

    uint32_t count() const { return m_iCount; }

    void linkBefore(Item* pos, Item* n)
    {
        Base::linkBefore(pos, n);
        ++m_iCount;
    }
    void linkAtEnd(Item* n)
    {
        Base::linkAtEnd(n);
        ++m_iCount;
    }
    void remove(Item* n)
    {
        Base::remove(n);
        --m_iCount;
    }
    void clear()
    {
        Base::clear();
        m_iCount = 0;
    }
    // Takes over other's nodes; this list must be empty.
    void takeFrom(CountedListImpl& other)
    {
        this->m_pFirst = other.m_pFirst;
        this->m_pLast = other.m_pLast;
        m_iCount = other.m_iCount;
        // forget resets only the two ends, so the count is moved and zeroed by hand.
        other.forget();
        other.m_iCount = 0;
    }

private:
    uint32_t m_iCount = 0;
};

}  // namespace ZT::GP::DETAIL
