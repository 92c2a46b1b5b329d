/*
 * Holds what a menu row stands for: its type, flags, hint, callback and one value, either an
 * integer or a pointer. Code that has only a MenuEntry asks getMenuEntryType what to do with it
 * and casts to CommonMenuEntry for the text.
 */
#pragma once
// The entries of a list-based popup menu: common entries with a text, submenu entries (their
// children are the submenu), separators and check-box entries. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace ZT::TGK::DETAIL {

class MenuEntry {
public:
    // Types start at 1, which leaves 0 free for a row without an entry.
    enum eType : int32_t { eCommon = 1, eSubMenu = 2, eSeparator = 3, eCheckbox = 4 };
    enum eValueKind : int32_t { eIntValue = 0, ePointerValue = 1 };

    MenuEntry() = default;
    MenuEntry(const MenuEntry&) = delete;
    MenuEntry& operator=(const MenuEntry&) = delete;
    virtual ~MenuEntry() = default;
    virtual int32_t getMenuEntryType() const = 0;

    // Both setters reset the other member, so a reader who picks the wrong getter gets 0 or null,
    // not an old value.
    void setValue(int32_t value)
    {
        m_iValue = value;
        m_pValue = nullptr;
        m_eValueKind = eIntValue;
    }
    void setValue(void* value)
    {
        m_iValue = 0;
        // The pointer is stored as it is and not deleted with the entry; the caller keeps its
        // target alive.
        m_pValue = value;
        m_eValueKind = ePointerValue;
    }
    int32_t getIntValue() const { return m_iValue; }
    void* getPointerValue() const { return m_pValue; }
    eValueKind getValueKind() const { return m_eValueKind; }

    // Choosing a row needs both flags, while highlighting by pointer needs just m_bSelectable.
    bool m_bEnabled = true;
    bool m_bSelectable = true;
    std::string m_hint;
    // Runs after listeners hear of the choice and before the menu closes.
    std::function<void()> m_callback;

private:
    int32_t m_iValue = 0;
    void* m_pValue = nullptr;
    eValueKind m_eValueKind = eIntValue;
};

class CommonMenuEntry : public MenuEntry {
public:
    CommonMenuEntry() = default;
    explicit CommonMenuEntry(std::string text) : m_text(std::move(text)) {}
    int32_t getMenuEntryType() const override { return eCommon; }
    std::string m_text;
};

class SubMenuMenuEntry : public CommonMenuEntry {
public:
    using CommonMenuEntry::CommonMenuEntry;
    int32_t getMenuEntryType() const override { return eSubMenu; }
};

class SeparatorMenuEntry : public MenuEntry {
public:
    SeparatorMenuEntry()
    {
        // With both flags off, arrow keys, pointer and choosing all pass over the separator.
        m_bEnabled = false;
        m_bSelectable = false;
    }
    int32_t getMenuEntryType() const override { return eSeparator; }
};

class CheckboxMenuEntry : public CommonMenuEntry {
public:
    using CommonMenuEntry::CommonMenuEntry;
    int32_t getMenuEntryType() const override { return eCheckbox; }
    bool m_bChecked = false;
};

// Texts shorter than three bytes get 7 - 3n spaces, so that tiny entries stay clickable.
inline std::string padMenuText(std::string text)
{
    // Lengths 0, 1 and 2 become 7, 5 and 3. The test also keeps the unsigned subtraction from
    // wrapping, which it would from length 3 on.
    if (text.size() < 3)
        text.append(7 - 3 * text.size(), ' ');
    return text;
}

}  // namespace ZT::TGK::DETAIL
