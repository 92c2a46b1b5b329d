#pragma once
// A popup menu that draws itself: text entries, separators and check marks in one framed
// rectangle with a drop shadow, a scroll bar when the entries do not fit, and cascading
// submenus painted by the root menu, whose control rectangle grows to cover them. At most one
// cascade is open in the process. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Control_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {

class Font;
class FontManager;

// 100001 from a menu: the event that caused the choice, then the chosen index and its menu.
class PopupMenu;
struct PopupMenuEventData : ControlEventData {
    int32_t index = -1;
    PopupMenu* menu = nullptr;
};

class PopupMenu : public Control {
public:
    static constexpr uint32_t kRecordVersion = 1;
    // Fixed metrics of every menu.
    static constexpr int kExtraRowHeight = 2;
    static constexpr int kBorder = 4;
    static constexpr int kTextInset = 0;
    static constexpr int kMarkUnit = 3;
    static constexpr int kShadow = 1;
    static constexpr int kScrollBarWidth = 12;
    static constexpr uint32_t kLayer = 7;
    // Timer ticks after opening during which a release is taken for the opening click's.
    static constexpr int kPressGuardTicks = 7;
    static constexpr uint32_t kEventClosed = 100101;

    enum eCheckState : int32_t { eNotCheckable = 0, eChecked = 1, eUnchecked = 2 };
    enum ePopupTrigger : uint32_t { eTriggerNone = 0, eTriggerRight = 1, eTriggerLeft = 2, eTriggerEither = 3 };

    struct Entry {
        std::string text;
        std::string label;  // shown by a button menu instead of the text when not empty
        std::string hint;
        int32_t value = -1;
        bool separator = false;
        int32_t checkState = eNotCheckable;
        std::unique_ptr<PopupMenu> subMenu;
    };

    // Class defaults, taken by every menu constructed afterwards.
    static inline uint32_t s_uIDFont = 1;
    static inline uint32_t s_colorBackground = 0xFFB0B0B0;
    static inline uint32_t s_colorSelection = 0xFFFFFFFF;
    static inline uint32_t s_colorShadow = 0xFF0F0F0F;
    static inline uint32_t s_colorContent = 0xFFF0F0F0;
    static inline bool s_bUseSelectionFont = false;

    PopupMenu();
    // Closes what of the open cascade belongs to this menu and forgets every process-wide
    // pointer to it.
    ~PopupMenu() override;

    static void init(uint32_t fontResourceId, uint32_t background, uint32_t selection, uint32_t shadow,
                     uint32_t content, bool useSelectionFont);

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using Control::onDraw;
    void onDraw(UIA::Picture& picture) override;
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;

    virtual GP::Rect getOriginalPos() const { return m_initialPosition; }
    // The size of the entries; answers the row height.
    virtual int getContentSize(int& width, int& height) const;
    virtual bool isMenu() const { return true; }

    int addEntry();
    void clear();
    size_t getEntryCount() const { return m_entries.size(); }
    // Null when index is not an entry.
    Entry* getEntry(int index);
    const Entry* getEntry(int index) const;
    // Gives the entry a new, empty submenu of this menu; null when index is not an entry.
    PopupMenu* createSubMenu(int index);

    void popup(GP::Point point, Form* form, bool overlay, bool capture);
    PopupMenu* getSelectedMenu();

    // Closes this menu's cascade when it is the open one, else just this menu; no notice.
    void close();
    static void redrawCascade();
    static void closeCascade();
    static PopupMenu* getMasterPopup() { return m_pMasterPopup; }
    static PopupMenu* getLastHighLightedPopup() { return m_pLastHighLightedPopup; }

    void closeSubMenus();
    void resetSelectionCascade();
    void calculateCascadeArea(GP::Rect& area) const;
    void extendRootMenuPos(GP::Rect rect);
    PopupMenu* findSubMenu(GP::Point& point);
    int findMenuEntry(GP::Point point) const;
    void calcPopupPos(GP::Point& point, const GP::Point& size, const GP::Point& area);
    bool selectEntry(PopupMenu* menu, int index, uint32_t eventId, UIA::EventData* data);

    bool onLButtonDown(UIA::MouseButtonEventData* mouse);
    bool onLButtonUp(UIA::MouseButtonEventData* mouse);
    bool onMouseMove(UIA::MouseEventData* mouse);
    bool onMouseWheel(UIA::MouseWheelEventData* wheel, bool command);

    void drawPopupTransparent(UIA::Picture& picture, const GP::Rect& rect, int shadow);
    void drawTextContent(UIA::Picture& picture);
    void drawScrollBars(UIA::Picture& picture);

    PopupMenu* getParent() const { return m_pParent; }
    PopupMenu* getRoot();
    const PopupMenu* getRoot() const;
    bool isOpen() const { return m_bOpen; }
    const GP::Rect& getPopupRect() const { return m_popupRect; }
    const GP::Rect& getContentRect() const { return m_contentRect; }
    const GP::Rect& getTrackRect() const { return m_trackRect; }
    const GP::Rect& getThumbRect() const { return m_thumbRect; }
    int32_t getSelectedIndex() const { return m_iSelectedIndex; }
    void setSelectedIndex(int32_t index) { m_iSelectedIndex = index; }
    int32_t getHighlightedIndex() const { return m_iHighlightedIndex; }
    GP::Point getScrollOffset() const { return m_scrollOffset; }
    bool needsScrollBar() const { return m_bNeedsScrollBar; }
    int32_t getPressGuard() const { return m_iPressGuard; }
    bool isShownOnOverlay() const { return m_bShownOnOverlay; }
    uint32_t getPopupTrigger() const { return m_ePopupTrigger; }
    void setPopupTrigger(uint32_t trigger) { m_ePopupTrigger = trigger; }
    bool wasChosen() const { return m_bChosen; }
    uint32_t getFontID() const { return m_fontRef.getID(); }
    Font* getFont() const { return m_fontRef.get(); }
    uint32_t m_colorBackground;
    uint32_t m_colorSelection;
    uint32_t m_colorShadow;
    uint32_t m_colorContent;
    bool m_bUseSelectionFont;

private:
    // The row height in the root menu's font.
    int rowHeight() const;
    int entryHeight(const Entry& entry) const;
    int checkColumnWidth() const;
    // This menu if it is open and holds the point, else the open submenu below that does.
    PopupMenu* findMenu(GP::Point point);
    bool contains(GP::Point point) const;
    bool isInCascadeOf(const PopupMenu* root) const;
    // The open cascade is this menu's own (not another root's).
    bool isCascadeOpen() const;
    // The form a menu of this cascade draws on and takes input from.
    Form* rootForm() const;
    void closeLevel();
    void notifyClosed(uint32_t eventId, UIA::EventData* data);
    void clampScroll();
    void releaseFont();

    PopupMenu* m_pParent = nullptr;
    std::vector<Entry> m_entries;
    bool m_bOpen = false;
    GP::Rect m_popupRect;
    GP::Rect m_contentRect;
    GP::Rect m_initialPosition;
    int32_t m_iSelectedIndex = -1;
    int32_t m_iHighlightedIndex = -1;
    GP::Point m_scrollOffset;
    bool m_bNeedsScrollBar = false;
    bool m_bThumbDragging = false;
    int32_t m_iDragStartY = 0;
    GP::Point m_dragStartOffset;
    GP::Rect m_trackRect;
    GP::Rect m_thumbRect;
    float m_fWheelCarry = 0.0f;
    int32_t m_iPressGuard = -1;
    bool m_bShownOnOverlay = false;
    uint32_t m_ePopupTrigger = eTriggerRight;
    bool m_bChosen = false;
    DETAIL::ResourceRef<Font, FontManager> m_fontRef;
    FontManager* m_pFontManager = nullptr;  // the manager the font came from
    bool m_bTimerSet = false;

    static inline PopupMenu* m_pMasterPopup = nullptr;
    static inline PopupMenu* m_pLastHighLightedPopup = nullptr;
};

}  // namespace ZT::TGK
