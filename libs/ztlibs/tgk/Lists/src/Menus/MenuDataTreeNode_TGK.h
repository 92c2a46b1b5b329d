#pragma once
// One node of a menu's entry tree: it owns its entry (none for the root) and its children.
// Entries are addressed by index paths from the root. Main thread only.
#include <list>
#include <memory>
#include <vector>

#include "MenuEntry_TGK.h"

namespace ZT::TGK::DETAIL {

class MenuDataTreeNode {
public:
    using Path = std::list<int>;

    MenuDataTreeNode() = default;
    MenuDataTreeNode(const MenuDataTreeNode&) = delete;
    MenuDataTreeNode& operator=(const MenuDataTreeNode&) = delete;
    // The entry first, then every child.
    virtual ~MenuDataTreeNode();
    virtual MenuDataTreeNode* createChild();

    MenuDataTreeNode* addChild();
    // Inserts a new child at index (0 ... child count); std::out_of_range otherwise.
    MenuDataTreeNode* insertChild(int index);
    // The node at the path; std::out_of_range, with nothing changed, when an index leaves the tree.
    MenuDataTreeNode& walk(const Path& path);
    const MenuDataTreeNode& walk(const Path& path) const;
    void clearChildren();

    int getNumChildren() const { return int(m_children.size()); }
    MenuDataTreeNode* getChild(int index) const { return m_children.at(size_t(index)); }
    MenuDataTreeNode* getParent() const { return m_pParent; }
    int getDepth() const { return m_iDepth; }
    MenuEntry* getEntry() const { return m_pEntry.get(); }
    void setEntry(MenuEntry* entry) { m_pEntry.reset(entry); }

protected:
    MenuDataTreeNode* m_pParent = nullptr;
    int m_iDepth = 0;

private:
    std::vector<MenuDataTreeNode*> m_children;
    std::unique_ptr<MenuEntry> m_pEntry;
};

}  // namespace ZT::TGK::DETAIL
