#pragma once
// The ready-to-use list-based popup: standard levels, and entries added by text and value.
// Texts shorter than three bytes are padded so that their rows stay wide enough to hit.
#include <cstdint>
#include <string>

#include "PopupMenuControl_TGK.h"

namespace ZT::TGK {

class EasyPopupMenuControl : public PopupMenuControl {
public:
    EasyPopupMenuControl() = default;
    ~EasyPopupMenuControl() override = default;

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    Level* createMenuControl(const Path& path, int firstIndex) override;

    using PopupMenuControl::addEntry;
    // The second text is accepted for callers that pass one and not used. Returns the index.
    int addEntry(const Path& path, const std::string& text, const std::string& second, void* value);
    int addEntry(const Path& path, const std::string& text, const std::string& second, int32_t value);
    int addCheckboxEntry(const Path& path, const std::string& text, bool checked, int32_t value);
    // Returns the path of the new submenu.
    Path addSubMenu(const Path& path, const std::string& text, int32_t value);

    DETAIL::MenuEntry* getSelectedEntry() const { return m_pSelectedEntry; }
    void setSelectedEntry(DETAIL::MenuEntry* entry) { m_pSelectedEntry = entry; }
    bool isInitialised() const { return m_bInitialised; }

private:
    int append(const Path& path, DETAIL::MenuEntry* entry);

    DETAIL::MenuEntry* m_pSelectedEntry = nullptr;
    bool m_bInitialised = false;
};

}  // namespace ZT::TGK
