/*
 * Keeps the entry tree that index paths address. New nodes come from createChild, which sets
 * parent and depth, while addChild and insertChild link them into the list that owns them.
 */
#include "MenuDataTreeNode_TGK.h"

#include <stdexcept>

namespace ZT::TGK::DETAIL {

MenuDataTreeNode::~MenuDataTreeNode()
{
    // Members would otherwise be destroyed after this body, and so after the children.
    m_pEntry.reset();
    clearChildren();
}

MenuDataTreeNode* MenuDataTreeNode::createChild()
{
    auto* child = new MenuDataTreeNode();
    child->m_pParent = this;
    child->m_iDepth = m_iDepth + 1;
    return child;
}

MenuDataTreeNode* MenuDataTreeNode::addChild()
{
    // Reserving first means that linking the pointer cannot fail for lack of memory and leak the
    // child.
    m_children.reserve(m_children.size() + 1);
    MenuDataTreeNode* child = createChild();
    m_children.push_back(child);
    return child;
}

MenuDataTreeNode* MenuDataTreeNode::insertChild(int index)
{
    // An index equal to the count appends: with three children, 0 to 3 are valid.
    if (index < 0 || size_t(index) > m_children.size())
        throw std::out_of_range("menu entry index");
    m_children.reserve(m_children.size() + 1);
    MenuDataTreeNode* child = createChild();
    m_children.insert(m_children.begin() + index, child);
    return child;
}

MenuDataTreeNode& MenuDataTreeNode::walk(const Path& path)
{
    // An empty path gives this node itself.
    MenuDataTreeNode* node = this;
    for (int index : path)
        node = node->m_children.at(size_t(index));  // a negative index wraps far out of range
    return *node;
}

const MenuDataTreeNode& MenuDataTreeNode::walk(const Path& path) const
{
    return const_cast<MenuDataTreeNode*>(this)->walk(path);
}

void MenuDataTreeNode::clearChildren()
{
    std::vector<MenuDataTreeNode*> children;
    // The node already looks empty while its children are being deleted.
    children.swap(m_children);
    for (MenuDataTreeNode* child : children)
        delete child;
}

}  // namespace ZT::TGK::DETAIL
