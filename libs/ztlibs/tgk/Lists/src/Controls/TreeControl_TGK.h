#pragma once
// A tree of named nodes shown as indented rows with an icon column, in a scrollable pane:
// expand and collapse, single or multiple selection, drag start and drop targets, all
// reported to the listeners.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Font_TGK.h"
#include "ScrollablePaneControl_TGK.h"

namespace ZT::TGK {

enum : uint32_t {
    kTreeMouseButton = 100101,
    kTreeDragStart = 100102,
    kTreeDragOver = 100103,
    kTreeDrop = 100104,
    kTreeSelected = 100106,
    kTreeDeselected = 100107,
    kTreeExpanded = 100108,
    kTreeCollapsed = 100109,
};

class TreeControl : public ScrollablePaneControl {
public:
    struct Node {
        std::string name;
        std::string label;
        void* userData1 = nullptr;
        int level = 0;
        int closedIcon = -1;
        int openIcon = -1;
        std::vector<Node*> children;
        void* userData2 = nullptr;
        bool hasChildren = false;
        bool expanded = false;
        bool selected = false;
        bool openWhenSelected = false;
        bool shown = true;
        Node* parent = nullptr;

        const std::string& text() const { return label.empty() ? name : label; }

        // The tree's measure of text() with its row font, kept while the text and the font
        // stay as they were measured (names and labels may be assigned directly).
        mutable std::string measuredText;
        mutable uint32_t measuredGeneration = 0;
        mutable int measuredWidth = 0;
    };
    struct TreeControlEventData : ControlEventData {
        GP::Point point;
        Node* node = nullptr;
    };

    TreeControl();
    ~TreeControl() override;
    static Control* createControl() { return new TreeControl(); }

    bool onEvent(uint32_t id, UIA::EventData* data) override;
    bool isTransparent() const override;
    void invalidate(uint32_t aspects) override;
    void onInit(Form* form) override;
    void onDestroy() override;
    using ScrollablePaneControl::onDraw;
    void onDraw(UIA::Picture& picture) override;
    // The control record, then the tree record (read versions 0 to 6, written as 6).
    bool read(GP::Stream& stream) override;
    bool write(GP::Stream& stream) override;
    static constexpr uint32_t kRecordVersion = 6;

    void recalcLayout() override;
    virtual void drawNodes(UIA::Picture& picture, const GP::Rect& update);
    virtual int drawNode(UIA::Picture& picture, Node& node, int y, const GP::Rect& update);
    virtual int getIconIdx(const Node& node) const;
    int getLineHeight() const override;
    void getTotalSize(int& width, int& height) const override;

    void deleteSubNodes(Node& node);
    int getWidestNode(const Node& node) const;
    int getNumNodesVisible(const Node& node) const;
    Node* findFromClickInt(const GP::Point& point, Node& node, int& y, bool& onIcon);
    void deselectAllInt(Node& node, TreeControlEventData* data);
    bool onLButtonDown(GP::Point point, bool shift, bool command, uint32_t eventId, UIA::EventData* data);
    bool onLButtonDblClick(GP::Point point, bool shift, bool command, uint32_t eventId, UIA::EventData* data);
    void drawNode(UIA::Picture& picture, int x, int y, int iconIndex, const char* text, bool selected,
                  bool highlighted);

    // Editing the tree. Each edit lays the tree out again; fields of nodes or settings changed
    // directly take effect at the next invalidate or layout (every draw lays out first).
    Node& getRoot() { return m_root; }
    Node* addNode(Node& parent, const std::string& name, size_t position = SIZE_MAX);
    void removeNode(Node* node);
    void renameNode(Node& node, const std::string& name, const std::string& label = std::string());
    void moveNode(Node& node, size_t position);
    void setNodeIcons(Node& node, int closedIcon, int openIcon);
    Node* findNode(const GP::Point& point, bool* onIcon = nullptr);

    // Settings the record does not hold.
    bool m_bMultiSelection = false;
    int32_t m_iLineSpacing = 1;
    int32_t m_iIconGap = 3;
    int32_t m_iIndent = 4;
    uint32_t m_iIconsPictureID = 0;
    int32_t m_iTextHeight = 10;
    GP::Point m_iconOffset;
    int32_t m_iHotZoneTrim = 0;
    bool m_bWholeRowHit = false;
    bool m_bShowRoot = true;
    bool m_bExpandAll = false;
    bool m_bDragEnabled = false;
    bool m_bAcceptDrops = false;
    int32_t m_iDragThresholdX = 0;
    int32_t m_iDragThresholdY = 0;
    // Row looks: the row item's panel, text and state looks as its record holds them.
    DETAIL::PanelItem m_rowPanel;
    uint32_t m_iRowFontID = 0;
    uint32_t m_iRowHAlign = 0;
    uint32_t m_iRowVAlign = 1;
    std::string m_rowText;
    GP::Rect m_rowTextBorders{1, 1, 1, 1};  // left, top, right, bottom
    uint32_t m_iSelectedFontID = 0;
    uint32_t m_iHighlightedFontID = 0;
    bool m_bSelectionOverContent = true;
    bool m_bHighlightOverContent = true;
    DETAIL::PanelItem m_background;
    uint32_t m_iSelectionColour = 0x80FFFFFF;
    uint32_t m_iHighlightColour = 0xFF7D7D7D;
    uint32_t m_iTextColour = 0xFF000000;
    // The font rows are measured and drawn with (the row font id's font once attached, unless
    // set directly); none measures 0 and draws no text.
    Font* m_pRowFont = nullptr;

    Node* getCurrentNode() const { return m_pCurrentNode; }
    Node* getDropNode() const { return m_pDropNode; }
    UIA::Picture* getIconsPicture() const { return m_pIcons; }
    bool isDragTracking() const { return m_bDragTracking; }
    int32_t getDragScrollSpeed() const { return m_iDragScrollSpeed; }
    int getContentWidth() const { return m_iContentW; }
    int getContentHeight() const { return m_iContentH; }

private:
    int iconColumnWidth() const;
    int textWidth(const std::string& text) const;
    // The node's text width through its cached measure.
    int nodeTextWidth(const Node& node) const;
    // The widest row and the visible rows of the subtree (one walk).
    void measureRows(const Node& node, int& widest, int64_t& rows) const;
    bool isRowVisible(const Node& node) const;
    int contentWidth(int widest) const;
    int contentHeight(int64_t rows) const;
    // Lays out the pane over the content of the last measure.
    void layOutPane();
    bool notify(uint32_t event, uint32_t id, UIA::EventData* data, GP::Point point, Node* node);
    void setDropNode(Node* node);
    void fixLevels(Node& node, int level);
    void readRowItem(GP::Stream& stream);
    void writeRowItem(GP::Stream& stream);

    Node m_root;
    UIA::Picture* m_pIcons = nullptr;
    bool m_bRowFontAcquired = false;
    uint32_t m_iHeldRowFontID = 0;  // the id m_pRowFont was acquired under
    bool m_bLayingOut = false;
    int m_iLayoutWidth = 0;
    int m_iLayoutHeight = 0;
    // What the last full measure found; a new node updates it without walking the tree.
    bool m_bMeasured = false;
    int m_iMeasuredWidest = 0;
    int64_t m_iMeasuredRows = 0;
    // What widths were measured with: a change of the row font or of its face, height or
    // rounding starts a new generation, which makes every node measure again.
    struct FontKey {
        const Font* font = nullptr;
        const void* face = nullptr;
        int height = 0;
        unsigned rounding = 0;
        unsigned hinting = 0;
        unsigned trueTypeId = 0;
        unsigned pictureId = 0;
        int mode = 0;
        bool operator==(const FontKey&) const = default;
    };
    mutable FontKey m_measuredFont;
    mutable uint32_t m_iMeasureGeneration = 1;
    void reacquireRowFont();
    Node* m_pCurrentNode = nullptr;
    Node* m_pDropNode = nullptr;
    bool m_bDragTracking = false;
    GP::Point m_dragStart;
    int32_t m_iDragScrollSpeed = 0;
    int m_iContentW = 0;
    int m_iContentH = 0;
};

}  // namespace ZT::TGK
