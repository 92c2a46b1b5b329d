#pragma once
// "ObjectBoxControl": a one-line text field whose words are matched against the items of an
// object provider (prefix, substring and multi-word matching, ranked by group priority and
// alphabet), with the matches in a drop-down popup under the field (or above it when there is
// more room there). Up and Down move through the matches; Return or a chosen entry ends the
// edit with 100001. The taken object is the match at the selection. Main thread only.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "ObjectProvider_TGK.h"
#include "PopupMenuControl_TGK.h"
#include "TextEditControl_TGK.h"

namespace ZT::TGK::DETAIL {
class StandardMenuControl;
}

namespace ZT::TGK {

class ObjectBoxControl : public TextEditControl, public ControlListener {
public:
    using Path = std::list<int>;
    using MenuControlFactory = std::function<DETAIL::StandardMenuControl*(const Path&, int)>;

    class tDropDown : public PopupMenuControl {
    public:
        explicit tDropDown(ObjectBoxControl& box) : m_box(box) {}
        bool onEvent(uint32_t id, UIA::EventData* data) override;
        Level* createMenuControl(const Path& path, int firstIndex) override;
        void onMenuEntrySelection(const Path& path) override;

        Level* m_pMenuControl = nullptr;
        MenuControlFactory m_factory;

    private:
        ObjectBoxControl& m_box;
    };

    static constexpr int kDefaultMinSubstringLength = 2;

    ObjectBoxControl();
    ~ObjectBoxControl() override;

    static Control* createControl() { return new ObjectBoxControl(); }
    static const char* getClassID() { return "ObjectBoxControl"; }

    bool onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data) override;
    virtual void updateList();

    bool onMouseEvent(uint32_t id, UIA::MouseEventData* data) override;
    bool onKeyEvent(uint32_t id, UIA::EventData* data) override;
    void onReleaseKeyFocus() override;
    void onDestroy() override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    // Matching and ranking; the selection indexes the matches (-1 none).
    void updateSelectionIndex();
    int getBestMatch(int match, const std::string& item, size_t pos, size_t wordLength);
    int getBestMultiMatch(int match, const std::string& item, const size_t* positions, size_t count);
    void updateDropdownPopup();
    // The typed text as words: a text quoted whole is one word; quoted parts keep their spaces.
    static std::vector<std::string> splitWords(const std::string& text);

    void setProvider(const ObjectProvider* provider) { m_pProvider = provider; }
    const ObjectProvider* getProvider() const { return m_pProvider; }
    void setList(const std::vector<std::string>* list, bool sorted);
    void setForcedList(std::vector<unsigned int> indices) { m_forcedList = std::move(indices); }
    void setCaseSensitive(bool on) { m_bCaseSensitive = on; }
    void setSubstringMatching(bool on) { m_bSubstring = on; }
    void setMinSubstringLength(int length) { m_iMinSubstringLength = length; }
    void setAnchorOffset(const GP::Point& offset) { m_anchorOffset = offset; }
    void setAboveOffset(int offset) { m_iAboveOffset = offset; }
    void setMenuControlFactory(MenuControlFactory factory) { m_dropDown.m_factory = std::move(factory); }
    int getSelection() const { return m_iSelection; }
    // The provider index of the selected match; -1 without a selection.
    int getSelectedItem() const;
    const std::vector<unsigned int>& getMatches() const { return m_matches; }
    bool isForcedListShown() const { return m_bForcedShown; }
    tDropDown& getDropDown() { return m_dropDown; }

private:
    bool dropDownHoldsEntries() const;
    void closeDropDown();
    void keepTextLeave();
    // Moves the selection by one within the matches and shows it in the drop-down.
    void stepSelection(int delta);
    void showSelectionRow();
    bool wins(unsigned candidate, int best) const;
    bool startsWith(const std::string& item, const std::string& word) const;
    size_t findWord(const std::string& item, const std::string& word) const;
    void placeDropDown(const GP::Point& anchor);

    tDropDown m_dropDown;
    Path m_entryPath;
    GP::Point m_anchorOffset;
    int m_iAboveOffset = 0;
    ObjectProviderWithList<std::vector<std::string>> m_listProvider;
    const ObjectProvider* m_pProvider = nullptr;
    int m_iMinSubstringLength = kDefaultMinSubstringLength;
    bool m_bSubstring = false;
    bool m_bCaseSensitive = false;
    bool m_bForcedShown = false;
    std::vector<unsigned int> m_matches;
    std::vector<unsigned int> m_forcedList;
    int m_iSelection = -1;
    int m_iBestExact = -1;
    int m_iBestPrefix = -1;
    size_t m_iBestKey = 0;
    std::vector<std::string> m_words;
    std::vector<size_t> m_positions;
};

}  // namespace ZT::TGK
