#pragma once
// The list-based popup with its content: the menu is the root of its own entry tree, entries
// addressed by index paths, and the fonts it gives the standard levels it creates.
#include <cstdint>

#include "MenuDataTreeNode_TGK.h"
#include "PopupMenuControlBase_TGK.h"

namespace ZT::TGK::DETAIL {
class StandardMenuControl;
}

namespace ZT::TGK {

class PopupMenuControl : public PopupMenuControlBase, public DETAIL::MenuDataTreeNode {
public:
    using Path = PopupMenuControlBase::Path;
    using Level = PopupMenuControlBase::Level;
    PopupMenuControl() = default;
    ~PopupMenuControl() override;

    // Paths leaving the tree throw std::out_of_range and change nothing.
    int getNumEntries(const Path& path) const override;
    int32_t getMenuEntryType(const Path& path) const override;
    DETAIL::MenuEntry* getMenuEntry(const Path& path) const override;

    // Takes the entry; returns its node.
    DETAIL::MenuDataTreeNode* appendEntry(const Path& path, DETAIL::MenuEntry* entry);
    DETAIL::MenuDataTreeNode* addEntry(const Path& path, int index, DETAIL::MenuEntry* entry);
    void clear();

    void setStandardFontID(unsigned int id) { m_iStandardFontID = id; }
    void setDisabledFontID(unsigned int id) { m_iDisabledFontID = id; }
    unsigned int getStandardFontID() const { return m_iStandardFontID; }
    unsigned int getDisabledFontID() const { return m_iDisabledFontID; }
    void setupStandardMenuControl(DETAIL::StandardMenuControl* level) const;

private:
    unsigned int m_iStandardFontID = 0xFFFFFFFF;
    unsigned int m_iDisabledFontID = 0xFFFFFFFF;
};

}  // namespace ZT::TGK
