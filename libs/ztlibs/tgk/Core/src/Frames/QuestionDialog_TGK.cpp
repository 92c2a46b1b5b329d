/*
 * Lays out a message and its buttons in one form, shows it in a window over the parent and records
 * which button was chosen. The form, Face, wraps the text and sizes itself when constructed, using
 * the dialog's content and font; open may shorten it to the screen before the window takes its
 * size from the forms. Mouse presses in Face and the Return key in onEvent both end in answer,
 * which stores the tag and closes the window. Wrapping, placing and drawing share the same margins
 * and line height and have to change together.
 */
#include "QuestionDialog_TGK.h"

#include <algorithm>

#include "DisplayManager_UIA.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "FormManager_TGK.h"
#include "Keys_UIA.h"
#include "ResourceManager_TGK.h"
#include "ResourceRef_TGK.h"

namespace ZT::TGK {

namespace {
constexpr int kMargin = 16;
// Limits the wrapped text only; a longer header or button row still makes the box wider.
constexpr int kTextWidth = 380;
constexpr int kMinWidth = 300;
constexpr int kButtonMinWidth = 76;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 10;
constexpr int kButtonPadding = 16;
constexpr int kLineGap = 4;
constexpr int kPlainLineHeight = 14;
// Taken off twice in open, once each for top and bottom.
constexpr int kScreenMargin = 40;  // room for the window manager's title bar
constexpr uint32_t kBackground = 0xFFE8E8E8u;
constexpr uint32_t kButtonFace = 0xFFFAFAFAu;
constexpr uint32_t kButtonPressed = 0xFFC4C4C4u;
constexpr uint32_t kButtonBorder = 0xFF505050u;
constexpr uint32_t kSeparator = 0xFFB0B0B0u;
}  // namespace

// The box's one form: it lays out and draws the lines and buttons and answers presses on them.
class QuestionDialog::Face : public Form {
public:
    Face(QuestionDialog& owner, ResourceManager* resources, uint32_t fontId) : m_owner(owner)
    {
        setResourceManager(resources);
        m_font.assignID(fontId);
        m_pFonts = resources != nullptr ? resources->getFontManager() : nullptr;
        // The font has to be there before layout, which measures every word with it.
        m_font.acquire(m_pFonts);
        layout();
    }
    ~Face() override { m_font.release(m_pFonts); }

    bool onDraw(UIA::Picture& picture, const GP::Region&) override
    {
        const GP::Point size = getVisibleSize();
        picture.fillArea(0, 0, size.x, size.y, kBackground);
        Font* font = m_font.get();
        int y = kMargin;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (font != nullptr && !m_lines[i].empty())
                font->draw(picture, kMargin, y, size.x - 2 * kMargin, lineHeight(), m_lines[i].c_str());
            // An empty line draws nothing but still moves down, so blank lines in the text show as
            // gaps. These steps must add up to the textHeight that place computes, including the
            // extra after the header.
            y += lineHeight();
            if (i == 0 && m_iHeaderLines > 0) {
                picture.drawLineH(kMargin, y + kLineGap / 2, size.x - 2 * kMargin, kSeparator);
                y += kLineGap * 2;
            }
        }
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            const GP::Rect& r = m_buttons[i];
            const int w = r.right - r.left, h = r.bottom - r.top;
            picture.fillArea(r.left, r.top, w, h, int(i) == m_iPressed ? kButtonPressed : kButtonFace);
            picture.drawRectangle(r.left, r.top, w, h, kButtonBorder);
            // The default button gets a second frame one pixel inside the first. m_buttons and
            // content.buttons run in parallel, so one index serves both.
            if (m_owner.m_content.buttons[i].tag == m_owner.m_content.defaultTag)
                picture.drawRectangle(r.left + 1, r.top + 1, w - 2, h - 2, kButtonBorder);
            const std::string& label = m_owner.m_content.buttons[i].label;
            if (font != nullptr) {
                const int tw = font->getStringWidth(label.c_str(), int(label.size()));
                const int th = font->getCharHeight();
                // Centres the label: 40 pixels of text in a button 76 wide start 18 from its left
                // edge.
                font->draw(picture, r.left + (w - tw) / 2, r.top + (h - th) / 2, tw + 1, th, label.c_str());
            }
        }
        return true;
    }

    bool onMouseEvent(uint32_t id, UIA::MouseEventData* data) override
    {
        if (id != UIA::kEventMouseButton || data == nullptr)
            return false;
        // The cast relies on the id test above: mouse button events carry this type.
        const auto* button = static_cast<const UIA::MouseButtonEventData*>(data);
        // Other mouse buttons are taken as handled but change nothing.
        if (button->button != UIA::kMouseLeft)
            return true;
        const int at = buttonAt(data->point.x, data->point.y);
        // Any state but "up" counts as a press; a press beside the buttons stores -1 and so cannot
        // answer later.
        if (button->state != UIA::kMouseUp) {
            m_iPressed = at;
        } else {
            const int pressed = m_iPressed;
            m_iPressed = -1;
            // A press and its release on the same button answer; sliding off lets it go.
            if (pressed >= 0 && pressed == at) {
                // Repaint is asked for first, because answer closes the window.
                invalidate(0);
                m_owner.answer(m_owner.m_content.buttons[size_t(at)].tag);
                return true;
            }
        }
        invalidate(0);
        return true;
    }

    const GP::Rect& buttonRect(size_t i) const { return m_buttons.at(i); }

private:
    int lineHeight() const
    {
        const Font* font = m_font.get();
        return (font != nullptr ? font->getCharHeight() : kPlainLineHeight) + kLineGap;
    }
    int widthOf(const std::string& s) const
    {
        const Font* font = m_font.get();
        // Without a font every text measures 0, so wrap breaks no lines and the buttons get their
        // minimum width.
        return font != nullptr ? font->getStringWidth(s.c_str(), int(s.size())) : 0;
    }
    int buttonAt(int x, int y) const
    {
        for (size_t i = 0; i < m_buttons.size(); ++i) {
            const GP::Rect& r = m_buttons[i];
            // Right and bottom edges lie outside the button; a point in the gap between two
            // buttons gives -1.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return int(i);
        }
        return -1;
    }

    // The length of the UTF-8 character starting at `at`.
    static size_t charLength(const std::string& s, size_t at)
    {
        size_t end = at + 1;
        // Bytes of the form 10xxxxxx continue a character, so a two-byte letter gives 2. The
        // result is at least 1, which keeps the loops in wrap moving.
        while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
            ++end;
        return end - at;
    }

    // Greedy word wrap of one paragraph to kTextWidth; a word longer than a line is broken
    // between characters, so that no line is wider than the box.
    void wrap(const std::string& paragraph)
    {
        std::string line;
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t end = paragraph.find(' ', at);
            if (end == std::string::npos)
                end = paragraph.size();
            std::string word = paragraph.substr(at, end - at);
            // Two spaces in a row yield an empty word, which keeps the extra space inside a line;
            // leading spaces vanish because an empty line takes no separator.
            const std::string longer = line.empty() ? word : line + " " + word;
            if (widthOf(longer) <= kTextWidth) {
                line = longer;
            } else {
                if (!line.empty())
                    m_lines.push_back(line);
                line.clear();
                // With characters 100 wide, a word of five puts three on one line, as a fourth
                // would make 400 against 380. The remaining two start the next line, where further
                // words may follow.
                while (widthOf(word) > kTextWidth) {
                    // As many whole characters as fit, at least one.
                    size_t cut = charLength(word, 0);
                    int width = widthOf(word.substr(0, cut));
                    while (cut < word.size()) {
                        const size_t next = charLength(word, cut);
                        const int more = widthOf(word.substr(cut, next));
                        if (width + more > kTextWidth)
                            break;
                        width += more;
                        cut += next;
                    }
                    m_lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                line = word;
            }
            at = end + 1;
        }
        // Pushed even when empty: an empty paragraph becomes a blank line, and m_lines has at
        // least one entry after layout.
        m_lines.push_back(line);
    }

    void layout()
    {
        const Content& c = m_owner.m_content;
        // The header stays on one line and is not wrapped; place widens the box to hold it.
        if (!c.header.empty()) {
            m_lines.push_back(c.header);
            m_iHeaderLines = 1;
        }
        size_t start = 0;
        // The test includes the end position, so a text ending in a newline gets a blank last line
        // and an empty text gets one empty line.
        while (start <= c.text.size()) {
            size_t end = c.text.find('\n', start);
            if (end == std::string::npos)
                end = c.text.size();
            wrap(c.text.substr(start, end - start));
            start = end + 1;
        }
        place();
    }

    // Sizes the box to its lines and places the buttons.
    void place()
    {
        const Content& c = m_owner.m_content;
        int width = kMinWidth - 2 * kMargin;
        for (const std::string& line : m_lines)
            width = std::max(width, widthOf(line));
        std::vector<int> widths;
        int row = 0;
        for (const Button& b : c.buttons) {
            // A label 30 wide needs 62 with padding and is raised to 76; one 60 wide gives 92.
            widths.push_back(std::max(kButtonMinWidth, widthOf(b.label) + 2 * kButtonPadding));
            row += widths.back() + (row > 0 ? kButtonGap : 0);
        }
        width = std::max(width, row);
        const int textHeight = int(m_lines.size()) * lineHeight() + (m_iHeaderLines > 0 ? kLineGap * 2 : 0);
        // Without a font a line takes 18, so a header and two text lines make 62 with the
        // separator's 8, and the box is 16 + 62 + 16 + 24 + 16 = 134 high.
        const GP::Point size(width + 2 * kMargin, kMargin + textHeight + kMargin + kButtonHeight + kMargin);
        // The buttons sit at the bottom right, in their order.
        m_buttons.clear();
        // Two buttons of 76 make a row of 162; in a box 300 wide they start at 122 and 208, and
        // the second ends at 284, one margin from the edge.
        int x = size.x - kMargin - row;
        const int top = size.y - kMargin - kButtonHeight;
        for (int w : widths) {
            m_buttons.emplace_back(x, top, x + w, top + kButtonHeight);
            x += w + kButtonGap;
        }
        resize(size);
    }

public:
    // A box taller than `height` drops the lines that do not fit, the last one shown ending in
    // "...": its buttons stay on the screen.
    void fitHeight(int height)
    {
        const int over = getVisibleSize().y - height;
        // The header, if there is one, and one text line are kept.
        const size_t minimum = size_t(m_iHeaderLines) + 1;
        if (over <= 0 || m_lines.size() <= minimum)
            return;
        // Rounds up to whole lines: 20 pixels too many at a line height of 18 drop two lines.
        const size_t drop = std::min(m_lines.size() - minimum, size_t((over + lineHeight() - 1) / lineHeight()));
        m_lines.resize(m_lines.size() - drop);
        std::string& last = m_lines.back();
        while (!last.empty() && widthOf(last + "...") > kTextWidth) {
            // Steps back to the first byte of the last character, so a multi-byte character is
            // removed whole.
            size_t at = last.size() - 1;
            while (at > 0 && (static_cast<unsigned char>(last[at]) & 0xC0) == 0x80)
                --at;
            last.erase(at);
        }
        last += "...";
        // Places everything again, since fewer lines change the height and maybe the width, and
        // the buttons move with them.
        place();
    }

private:
    QuestionDialog& m_owner;
    DETAIL::ResourceRef<Font, FontManager> m_font;
    // Kept because the destructor has to release the font to the manager it was acquired from.
    FontManager* m_pFonts = nullptr;
    std::vector<std::string> m_lines;
    std::vector<GP::Rect> m_buttons;
    int m_iHeaderLines = 0;
    // Index of the button held down, or -1 when none is.
    int m_iPressed = -1;
};

QuestionDialog::QuestionDialog(Content content, ResourceManager* resources, uint32_t fontId)
    : Dialog(nullptr, nullptr, true), m_content(std::move(content))
{
    setResourceManager(resources);
    // Built in the body, when m_content is already in place, as the form lays out from it at once.
    m_pFace = std::make_unique<Face>(*this, resources, fontId);
    if (FormManager* manager = getFormManager())
        manager->addForm(m_pFace.get(), true);
    m_pFace->init();
}

QuestionDialog::~QuestionDialog()
{
    destroy();  // the window goes before its form
    // The form must leave the manager while both exist: m_pFace is destroyed before the base class
    // deletes the manager.
    if (FormManager* manager = getFormManager())
        manager->removeForm(m_pFace.get());
    m_pFace->deInit();
}

bool QuestionDialog::open(UIA::WindowBase* parent, const std::string& title)
{
    if (parent == nullptr)
        return false;
    UIA::Dialog::CreateData data;
    // The parent is set here because the dialog has no parent container to take it from. The size
    // flag is left out, so the size comes from the forms.
    data.flags = UIA::WindowBase::kCreateParent;
    data.style = UIA::WindowBase::kStyleFixedSize | UIA::WindowBase::kStyleCloseButton;
    data.parent = parent;
    data.setTitle(title.c_str());
    // The box stays within the screen the window is on.
    GP::Rect over;
    parent->getRect(over, true);
    const GP::Rect screen = UIA::DisplayManager::getNearestDisplayFromPoint(
                                GP::Point((over.left + over.right) / 2, (over.top + over.bottom) / 2))
                                .visible;
    // Must come before openModeless, which reads that size. A screen 1080 high leaves 1000 for the
    // box; an empty rect skips the limit.
    if (screen.bottom - screen.top > 0)
        m_pFace->fitHeight(screen.bottom - screen.top - 2 * kScreenMargin);
    return openModeless(data);
}

void QuestionDialog::answer(int tag)
{
    // The first answer counts; a later call cannot change it and at most closes the window.
    if (!m_bAnswered) {
        m_bAnswered = true;
        m_iAnswer = tag;
    }
    if (isOpen())
        endDialog();
}

// An index past the last button throws std::out_of_range.
GP::Rect QuestionDialog::getButtonRect(size_t index) const { return m_pFace->buttonRect(index); }

GP::Point QuestionDialog::getSize() const { return m_pFace->getVisibleSize(); }

bool QuestionDialog::onEvent(uint32_t id, UIA::EventData* data)
{
    if (id == UIA::kEventKeyDown && data != nullptr && isOpen()) {
        const auto key = static_cast<const UIA::KeyEventData*>(data)->key & UIA::kKeyCodeMask;
        // Return answers the default button; a notice's one button is its default.
        const int tag = m_content.defaultTag >= 0       ? m_content.defaultTag
                        : m_content.buttons.size() == 1 ? m_content.buttons.front().tag
                                                        : -1;
        // A negative tag means there is nothing for Return to choose, and the key goes on to the
        // base class like any other.
        if (key == UIA::kKeyReturn && tag >= 0) {
            answer(tag);
            return true;
        }
    }
    return Dialog::onEvent(id, data);
}

}  // namespace ZT::TGK
