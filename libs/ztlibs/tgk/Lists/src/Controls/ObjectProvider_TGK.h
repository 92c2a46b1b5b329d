#pragma once
// The item source of an object box: texts by index, whether they come sorted, icons for the
// drop-down rows and group priorities for ranking (lower wins, -1 none).
#include <stdexcept>
#include <string>
#include <vector>

namespace ZT::TGK {

class ObjectProvider {
public:
    virtual ~ObjectProvider() = default;
    virtual const std::string& getStringItemAt(unsigned int index) const = 0;
    virtual unsigned int getStringItemCount() const = 0;
    virtual bool areStringItemsSorted() const = 0;
    virtual int getFirstIconIndexAt(unsigned int) const { return -1; }
    virtual int getSecondIconIndexAt(unsigned int) const { return -1; }
    virtual int getItemGroupPrioAt(unsigned int) const { return -1; }
};

// Items from a vector the provider refers to and does not own.
template <class List>
class ObjectProviderWithList : public ObjectProvider {
public:
    ObjectProviderWithList() = default;
    explicit ObjectProviderWithList(const List* list, bool sorted = false) : m_pList(list), m_bSorted(sorted) {}

    const std::string& getStringItemAt(unsigned int index) const override
    {
        if (m_pList == nullptr)
            throw std::out_of_range("object provider without a list");
        return m_pList->at(index);
    }
    unsigned int getStringItemCount() const override { return m_pList != nullptr ? unsigned(m_pList->size()) : 0u; }
    bool areStringItemsSorted() const override { return m_bSorted; }
    void setList(const List* list) { m_pList = list; }
    void setSorted(bool sorted) { m_bSorted = sorted; }

private:
    const List* m_pList = nullptr;
    bool m_bSorted = false;
};

}  // namespace ZT::TGK
