/*
 * A text field that looks up the typed text among a provider's items and offers the matches in a
 * drop-down. updateList drives it: it closes the old drop-down, lets updateSelectionIndex fill
 * m_matches and choose m_iSelection, and opens the menu, whose level-created event comes back to
 * onControlEvent and has the entries added. Matches hold provider indexes, while m_iSelection is a
 * position in m_matches and also the row in the drop-down; getSelectedItem turns it into a
 * provider index. A list in m_forcedList takes the place of the search for one update.
 */
#include "ObjectBoxControl_TGK.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "FormManager_TGK.h"
#include "Form_TGK.h"
#include "Keys_UIA.h"
#include "ResourceEntry_TGK.h"
#include "StandardMenuControl_TGK.h"
#include "StringCompare_GP.h"
#include "StringUtil_GP.h"

namespace ZT::TGK {

namespace {

bool isQuote(char c) { return c == '\'' || c == '"'; }

// Plain ASCII, the usual case, is compared here byte by byte; anything else goes to the
// code-point comparisons, which give the same answers for ASCII.
constexpr unsigned char kNonAscii = 0x80;

unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }

// Negative, zero or positive, as in strcmp. "Bass" against "bassoon" agrees in four bytes, so the
// shorter one comes first and the result is -1. A zero byte also leaves the fast path, since the
// other comparison takes zero-terminated strings.
int compareNoCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) & kNonAscii || ca == 0 || cb == 0)
            return GP::wstrcmpc<char>(a.c_str(), b.c_str(), false);
        if (ca != cb && upper(ca) != upper(cb))
            return upper(ca) < upper(cb) ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// 1 when item begins with word, 0 when not, -1 when the bytes need the code-point rules.
int asciiStartsWithNoCase(const std::string& item, const std::string& word)
{
    // Reads as many bytes of item as word has, so item must be at least as long; startsWith checks
    // that first. A difference before the first non-ASCII byte settles the answer at once.
    for (size_t i = 0; i < word.size(); ++i) {
        const auto ci = static_cast<unsigned char>(item[i]), cw = static_cast<unsigned char>(word[i]);
        if ((ci | cw) & kNonAscii)
            return -1;
        if (upper(ci) != upper(cw))
            return 0;
    }
    return 1;
}

// The position of word in item, npos when absent, or -2 (as size_t) when not plain ASCII.
constexpr size_t kNeedsCodePoints = size_t(-2);

size_t asciiFindNoCase(const std::string& item, const std::string& word)
{
    for (char c : word)
        if (static_cast<unsigned char>(c) & kNonAscii)
            return kNeedsCodePoints;
    const size_t n = item.size(), m = word.size();
    // An empty word is found at 0, but not in an empty item.
    if (m == 0)
        return n == 0 ? GP::StringUtil::npos : 0;
    for (size_t p = 0; p < n; ++p) {
        if (static_cast<unsigned char>(item[p]) & kNonAscii)
            return kNeedsCodePoints;
        if (p + m > n)
            continue;  // keep scanning for non-ASCII bytes
        size_t j = 0;
        while (j < m && upper(static_cast<unsigned char>(item[p + j])) == upper(static_cast<unsigned char>(word[j])))
            ++j;
        // The bytes up to p have been found to be ASCII, so the byte position is also the
        // character position. Bytes after the hit need no look.
        if (j == m)
            return p;
    }
    return GP::StringUtil::npos;
}

}  // namespace

// --- the drop-down ---

bool ObjectBoxControl::tDropDown::onEvent(uint32_t id, UIA::EventData* data)
{
    // Keys belong to the field that is being typed in.
    if (id >= UIA::kEventKeyDown && id <= 1199)
        return false;
    return PopupMenuControl::onEvent(id, data);
}

PopupMenuControlBase::Level* ObjectBoxControl::tDropDown::createMenuControl(const Path& path, int firstIndex)
{
    // The factory may be unset or answer null; the standard level then takes its place, and both
    // get the same setup.
    DETAIL::StandardMenuControl* level = m_factory ? m_factory(path, firstIndex) : nullptr;
    if (level == nullptr)
        level = new DETAIL::StandardMenuControl(*this, path, firstIndex);
    setupStandardMenuControl(level);
    return level;
}

void ObjectBoxControl::tDropDown::onMenuEntrySelection(const Path& path)
{
    // An empty path, or an entry that is not a common one, goes the ordinary way of the menu.
    const DETAIL::MenuEntry* entry = path.empty() ? nullptr : getMenuEntry(path);
    if (entry == nullptr || entry->getMenuEntryType() != DETAIL::MenuEntry::eCommon) {
        PopupMenuControl::onMenuEntrySelection(path);
        return;
    }
    DispatchGuard guard(*this);
    // Set before the edit ends, so that a listener called from endEditMode already gets the picked
    // item from getSelectedItem.
    m_box.m_iSelection = path.front();
    m_box.endEditMode(0, nullptr);
}

// --- the box ---

ObjectBoxControl::ObjectBoxControl() : m_dropDown(*this)
{
    // Clearing the vector keeps this room, so later searches with up to 1024 matches allocate
    // nothing for it.
    m_matches.reserve(1024);
    setFormLayer(0);
    getPanel().setDrawMode(DETAIL::PanelItem::eColour);
    getPanel().setColour(0xFFB0B0B0);
    // The box listens to itself as well as to the drop-down; onControlEvent tells the two apart by
    // their ids.
    addEventListener(this);
    m_dropDown.addEventListener(this);
}

ObjectBoxControl::~ObjectBoxControl()
{
    m_dropDown.removeEventListener(this);
    removeEventListener(this);
}

void ObjectBoxControl::setList(const std::vector<std::string>* list, bool sorted)
{
    m_listProvider.setList(list);
    m_listProvider.setSorted(sorted);
    m_pProvider = &m_listProvider;
}

int ObjectBoxControl::getSelectedItem() const
{
    // With matches 4, 9 and 12 and selection 1 the answer is 9. No selection, or one beyond the
    // matches, gives -1.
    if (m_iSelection < 0 || size_t(m_iSelection) >= m_matches.size())
        return -1;
    return int(m_matches[size_t(m_iSelection)]);
}

// Splits at spaces and keeps quoted parts whole: soft "warm pad" low gives three words, soft, warm
// pad and low.
std::vector<std::string> ObjectBoxControl::splitWords(const std::string& text)
{
    std::vector<std::string> words;
    // A text that begins and ends with the same quote is one word, with quotes inside it kept. The
    // length of 3 makes sure that something stands between the two.
    if (text.size() >= 3 && isQuote(text.front()) && text.back() == text.front()) {
        words.push_back(text.substr(1, text.size() - 2));
        return words;
    }
    std::string word;
    std::string quoted;
    bool inWord = false;
    char quote = 0;
    const auto flush = [&words](std::string& w) {
        // Empty pieces are skipped, so several spaces in a row or an empty pair of quotes add no
        // word.
        if (!w.empty())
            words.push_back(w);
        w.clear();
    };
    for (char c : text) {
        // Inside quotes a space or the other kind of quote is an ordinary character; the same
        // quote ends the part.
        if (quote != 0) {
            if (c == quote) {
                flush(quoted);
                quote = 0;
            } else {
                quoted.push_back(c);
            }
        } else if (isQuote(c)) {
            // A quote also ends a word without a space before it: ab"cd" gives ab and cd.
            flush(word);
            inWord = false;
            quote = c;
        } else if (c == ' ') {
            flush(word);
            inWord = false;
        } else {
            inWord = true;
            word.push_back(c);
        }
    }
    if (inWord)
        flush(word);
    // An unclosed quoted part is dropped.
    return words;
}

bool ObjectBoxControl::startsWith(const std::string& item, const std::string& word) const
{
    // The fast comparison below relies on this check, because it reads word.size() bytes of item.
    if (item.size() < word.size())
        return false;
    if (!m_bCaseSensitive) {
        const int fast = asciiStartsWithNoCase(item, word);
        if (fast >= 0)
            return fast == 1;
    }
    try {
        return GP::StringUtil::countMatchingCharacters(item, word, 0, m_bCaseSensitive) >= word.size();
    } catch (const std::out_of_range&) {
        return false;  // not UTF-8: never a match
    }
}

size_t ObjectBoxControl::findWord(const std::string& item, const std::string& word) const
{
    if (!m_bCaseSensitive) {
        const size_t fast = asciiFindNoCase(item, word);
        // An ordinary npos is a final answer too; the special value alone leads to the slower
        // search.
        if (fast != kNeedsCodePoints)
            return fast;
    }
    try {
        return m_bCaseSensitive ? GP::StringUtil::findPosOfSubString(item, word, 0)
                                : GP::StringUtil::findPosOfSubStringNoCase(item, word, 0);
    } catch (const std::out_of_range&) {
        return GP::StringUtil::npos;
    }
}

bool ObjectBoxControl::wins(unsigned candidate, int best) const
{
    // The candidate is a provider index but best is a position in m_matches, hence the lookup. The
    // lower group priority wins when both items have one and they differ: 2 beats 5. With 2
    // against -1, or 2 against 2, the names decide, and on equal names the earlier match stays.
    const unsigned other = m_matches[size_t(best)];
    const int pc = m_pProvider->getItemGroupPrioAt(candidate);
    const int pb = m_pProvider->getItemGroupPrioAt(other);
    if (pc == -1 || pb == -1 || pc == pb) {
        const std::string& a = m_pProvider->getStringItemAt(candidate);
        const std::string& b = m_pProvider->getStringItemAt(other);
        return (m_bCaseSensitive ? GP::wstrcmpc<char>(a.c_str(), b.c_str(), true) : compareNoCase(a, b)) < 0;
    }
    return pc < pb;
}

// Ranks an exact match over a prefix and a prefix over a match further inside. For the word pad
// and the items "Soft Pad", "Pad Warm" and "Pad", the result moves from 0 to 1 to 2. The caller
// stores it in m_iSelection, which the next call compares against. Within one rank wins decides.
int ObjectBoxControl::getBestMatch(int match, const std::string& item, size_t pos, size_t wordLength)
{
    const unsigned candidate = m_matches[size_t(match)];
    // The item is already known to contain the word, so equal length means that it is the word.
    if (item.size() == wordLength) {
        if (m_iBestExact < 0 || wins(candidate, m_iBestExact))
            m_iBestExact = match;
    } else if (pos == 0) {
        // The key starts at 0, so the first prefix is taken as it is; later ones have the same
        // word length and must win by priority or name.
        if (m_iBestPrefix < 0 || m_iBestKey < wordLength) {
            m_iBestPrefix = match;
            m_iBestKey = wordLength;
        } else if (m_iBestKey == wordLength && wins(candidate, m_iBestPrefix)) {
            m_iBestPrefix = match;
        }
    } else if (m_iBestExact < 0 && m_iBestPrefix < 0) {
        if (m_iSelection < 0 || wins(candidate, m_iSelection))
            m_iSelection = match;
    }
    if (m_iBestExact >= 0)
        return m_iBestExact;
    if (m_iBestPrefix >= 0)
        return m_iBestPrefix;
    return m_iSelection;
}

int ObjectBoxControl::getBestMultiMatch(int match, const std::string&, const size_t* positions, size_t count)
{
    const unsigned candidate = m_matches[size_t(match)];
    // k becomes the index of the typed word that stands furthest left in the item. For the words
    // warm and pad, "Pad Warm" has positions 4 and 0 and gives k = 1; "Warm Pad" has 0 and 5 and
    // gives k = 0, so it replaces the former.
    size_t k = 0;
    for (size_t i = 1; i < count; ++i)
        if (positions[i] < positions[k])
            k = i;
    if (k < m_iBestKey) {
        m_iBestKey = k;
        m_iSelection = match;
        if (positions[k] == 0)
            m_iBestPrefix = match;
    } else if (k == m_iBestKey) {
        // With the same k, items that begin with the word compete among themselves, and so do the
        // others.
        if (positions[k] == 0) {
            if (m_iBestPrefix < 0 || wins(candidate, m_iBestPrefix))
                m_iBestPrefix = match;
        } else if (m_iSelection < 0 || wins(candidate, m_iSelection)) {
            m_iSelection = match;
        }
    }
    return m_iBestPrefix >= 0 ? m_iBestPrefix : m_iSelection;
}

// Fills m_matches and m_iSelection from the forced list if there is one, otherwise from the words
// of the text. The selection stays -1 when nothing matches, which updateList takes as a reason not
// to open the drop-down.
void ObjectBoxControl::updateSelectionIndex()
{
    m_bForcedShown = false;
    m_iSelection = -1;
    m_matches.clear();
    const unsigned items = m_pProvider != nullptr ? m_pProvider->getStringItemCount() : 0u;
    // An empty text matches nothing unless a forced list is waiting; the forced list is used up in
    // either case.
    if (items == 0 || (getText().empty() && m_forcedList.empty())) {
        m_forcedList.clear();
        return;
    }
    if (!m_forcedList.empty()) {
        // Indexes beyond the provider's items are dropped, because later steps ask the provider
        // for each match.
        for (unsigned index : m_forcedList)
            if (index < items)
                m_matches.push_back(index);
        m_bForcedShown = true;
    } else {
        m_words = splitWords(getText());
        m_iBestExact = m_iBestPrefix = -1;
        // A text of nothing but spaces has no words, takes neither branch and leaves no match.
        if (m_words.size() == 1) {
            const std::string& word = m_words.front();
            const size_t s = word.size();
            m_iBestKey = 0;
            // With a minimum of 3, pa finds items that begin with it, while pad is also looked for
            // inside them. A negative minimum counts as 0.
            const bool substring = m_bSubstring && s >= size_t(std::max(m_iMinSubstringLength, 0));
            for (unsigned i = 0; i < items; ++i) {
                const std::string& item = m_pProvider->getStringItemAt(i);
                size_t pos = 0;
                if (!startsWith(item, word)) {
                    if (!substring)
                        continue;
                    pos = findWord(item, word);
                    if (pos == GP::StringUtil::npos)
                        continue;
                }
                m_matches.push_back(i);
                m_iSelection = getBestMatch(int(m_matches.size() - 1), item, pos, s);
            }
        } else if (m_words.size() > 1) {
            // The largest key makes the first matching item the best one so far, whatever its k
            // is.
            m_iBestKey = std::numeric_limits<size_t>::max();
            m_positions.resize(m_words.size());
            for (unsigned i = 0; i < items; ++i) {
                const std::string& item = m_pProvider->getStringItemAt(i);
                bool all = true;
                for (size_t w = 0; w < m_words.size() && all; ++w) {
                    // Every word has to occur, in any order. A word at the very start needs no
                    // further search and has position 0.
                    size_t pos = startsWith(item, m_words[w]) ? 0 : findWord(item, m_words[w]);
                    all = pos != GP::StringUtil::npos;
                    m_positions[w] = pos;
                }
                if (!all)
                    continue;
                m_matches.push_back(i);
                m_iSelection = getBestMultiMatch(int(m_matches.size() - 1), item, m_positions.data(), m_words.size());
            }
        }
    }
    // An unsorted provider gets its matches sorted by name, and the selection follows its item:
    // matches 7 and 2 with selection 0 become 2 and 7 with selection 1. A forced list keeps its
    // order, as the selection is still -1 at this point.
    if (m_iSelection >= 0 && !m_pProvider->areStringItemsSorted() && m_matches.size() >= 2) {
        const unsigned selected = m_matches[size_t(m_iSelection)];
        const ObjectProvider& provider = *m_pProvider;
        std::stable_sort(m_matches.begin(), m_matches.end(), [&provider](unsigned a, unsigned b) {
            return compareNoCase(provider.getStringItemAt(a), provider.getStringItemAt(b)) < 0;
        });
        m_iSelection = int(std::find(m_matches.begin(), m_matches.end(), selected) - m_matches.begin());
    }
    if (m_bForcedShown) {
        m_forcedList.clear();
        // Nothing was ranked for a forced list, so its first row is selected.
        m_iSelection = 0;
    }
}

// True between the creation and the destruction of the menu level, provided it has rows. A path
// the menu does not know throws and counts as no entries.
bool ObjectBoxControl::dropDownHoldsEntries() const
{
    try {
        return m_dropDown.m_pMenuControl != nullptr && m_dropDown.getNumEntries(m_entryPath) > 0;
    } catch (const std::out_of_range&) {
        return false;
    }
}

void ObjectBoxControl::closeDropDown()
{
    if (m_dropDown.isOpen())
        m_dropDown.close();
}

void ObjectBoxControl::keepTextLeave()
{
    // Cancelling may bring back the text from before the edit. The typed text is copied first and
    // put back afterwards, with an empty selection, so leaving does not lose it.
    const std::string text = getText();
    cancelEditMode();
    if (getText() != text) {
        setText(text);
        adjustSize();
        setSelectedRange(tRange{});
        invalidate(0);
    }
}

// Adds the entries in the order of m_matches. Row k must stay match k, because a picked or
// highlighted row is taken over as m_iSelection unchanged.
void ObjectBoxControl::updateDropdownPopup()
{
    if (m_pProvider == nullptr)
        return;
    for (size_t k = 0; k < m_matches.size(); ++k) {
        const unsigned item = m_matches[k];
        m_dropDown.appendEntry(m_entryPath, new DETAIL::CommonMenuEntry(m_pProvider->getStringItemAt(item)));
        if (m_dropDown.m_pMenuControl != nullptr) {
            // The icons are set by row, so the entry has to be added first.
            m_dropDown.m_pMenuControl->setIcon1Index(int(k), m_pProvider->getFirstIconIndexAt(item));
            m_dropDown.m_pMenuControl->setIcon2Index(int(k), m_pProvider->getSecondIconIndexAt(item));
        }
    }
}

void ObjectBoxControl::showSelectionRow()
{
    PopupMenuControlBase::Level* level = m_dropDown.m_pMenuControl;
    if (level == nullptr || m_iSelection < 0)
        return;
    level->setRowSelected(m_iSelection, true);
    level->scrollToRow(m_iSelection);
    level->invalidate(0);
}

void ObjectBoxControl::placeDropDown(const GP::Point& anchor)
{
    FormContainer* container = getForm() != nullptr ? getForm()->getFormContainer() : nullptr;
    auto* manager = container != nullptr ? dynamic_cast<FormManager*>(container->getManagerContainer()) : nullptr;
    if (manager == nullptr || !m_dropDown.isOpen())
        return;
    const GP::Point area = manager->getSize();
    const GP::Rect r = m_dropDown.getPosition();
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Keeps the list inside the area's width. With an area of 800 and an anchor at 700, a width of
    // 200 moves left to 600 and ends at 800; a width of 900 cannot fit, so it stays at 700 and is
    // cut at 800.
    const auto horizontal = [&anchor, &area](int width, GP::Rect& target) {
        target.left = anchor.x;
        target.right = anchor.x + width;
        if (area.x - anchor.x >= width)
            return;
        if (area.x > width)
            target.left = area.x - width;
        target.right = area.x;
    };
    GP::Rect target(anchor.x, anchor.y, anchor.x + w, anchor.y + h);
    horizontal(w, target);
    const int fieldHeight = getPosition().bottom - getPosition().top;
    // The anchor is at the field's lower edge, so this is its upper edge, where a list that opens
    // upwards ends.
    const int above = anchor.y - fieldHeight;
    if (area.y - anchor.y < h) {
        // Opens upwards when there is at least as much room above as below. With a height of 600,
        // an anchor at 500, a field of 20 and a list of 150, just 100 are left below but 480
        // above, so the list goes from 330 to 480 before m_iAboveOffset is added to its top.
        // Otherwise it is cut at the area's lower edge.
        if (above >= area.y - anchor.y) {
            target.top = std::max(0, above - h) + m_iAboveOffset;
            target.bottom = above;
        } else {
            target.bottom = area.y;
        }
    }
    if (target == r)
        return;
    PopupMenuControlBase::Level* level = m_dropDown.m_pMenuControl;
    // Taken before the move, since the new height may show or hide the bar.
    const bool barBefore = level != nullptr && level->isVertShown();
    const auto apply = [this, level](const GP::Rect& rect) {
        m_dropDown.setPosition(rect);
        // The level's rectangle is relative to the drop-down, so it starts at 0, 0 and has to
        // follow each change of size.
        if (level != nullptr)
            level->setPosition(GP::Rect(0, 0, rect.right - rect.left, rect.bottom - rect.top));
    };
    apply(target);
    // A cut list shows its vertical bar, which would otherwise take its width from the texts:
    // the drop-down grows by the bar (or gives it back when the bar went away) and is placed
    // again within the area, keeping its top and bottom.
    if (level == nullptr || level->isVertShown() == barBefore)
        return;
    const GP::Rect& track = level->itemRect(DETAIL::ScrollablePane::kVertTrack);
    const int bar = track.right - track.left;
    // A list 200 wide with a bar of 16 becomes 216 wide. Only left and right are set here.
    horizontal(level->isVertShown() ? w + bar : std::max(0, w - bar), target);
    apply(target);
}

void ObjectBoxControl::updateList()
{
    // The rows on show belong to the old matches, so the drop-down goes before m_matches is
    // rebuilt.
    if (m_dropDown.isOpen() && dropDownHoldsEntries())
        m_dropDown.close();
    updateSelectionIndex();
    if (m_iSelection < 0 || getForm() == nullptr)
        return;
    // The field's lower left corner plus the offset, in the form's coordinates; the call below
    // turns it into overlay coordinates for the popup.
    GP::Point anchor(getPosition().left + m_anchorOffset.x, getPosition().bottom + m_anchorOffset.y);
    getForm()->translatePointToOverlay(anchor);
    FormContainer* container = getForm()->getFormContainer();
    auto* manager = container != nullptr ? dynamic_cast<FormManager*>(container->getManagerContainer()) : nullptr;
    if (manager == nullptr)
        return;
    // The entries come from m_matches when the level is created, so the search has to be done by
    // now. Placing follows, because it works from the size of the open list.
    m_dropDown.popup(anchor, manager);
    placeDropDown(anchor);
    showSelectionRow();
}

void ObjectBoxControl::stepSelection(int delta)
{
    if (!dropDownHoldsEntries())
        return;
    // There is no wrap-around: with three rows, a step down from row 2 leads to 3 and is ignored.
    const int next = m_iSelection + delta;
    if (next < 0 || next >= m_dropDown.getNumEntries(m_entryPath))
        return;
    m_iSelection = next;
    showSelectionRow();
}

bool ObjectBoxControl::onKeyEvent(uint32_t id, UIA::EventData* data)
{
    if (id == UIA::kEventKeyDown && data != nullptr) {
        switch (static_cast<const UIA::KeyEventData*>(data)->key & UIA::kKeyCodeMask) {
        case UIA::kKeyEscape:
            // Escape ends the edit but not the text: what was typed stays in the field.
            keepTextLeave();
            if (m_dropDown.isOpen() && dropDownHoldsEntries())
                m_dropDown.close();
            return true;
        case UIA::kKeyReturn:
            // Closing the drop-down removes its entries but leaves m_matches and m_iSelection, so
            // getSelectedItem still answers while the edit ends.
            if (m_dropDown.isOpen() && dropDownHoldsEntries())
                m_dropDown.close();
            endEditMode(id, data);
            return true;
        case UIA::kKeyUp:
            stepSelection(-1);
            return true;
        case UIA::kKeyDown:
            stepSelection(1);
            return true;
        default:
            break;
        }
    }
    // Compared after the field has handled the key, so a key that leaves the text alone, such as a
    // cursor move, does not start a new search.
    const std::string before = getText();
    const bool used = TextEditControl::onKeyEvent(id, data);
    if (id == UIA::kEventKeyUp)
        return used;
    const auto* text = id == UIA::kEventText ? static_cast<const UIA::TextEventData*>(data) : nullptr;
    const bool lineEnd = text != nullptr && !text->text.empty() && (text->text[0] == '\n' || text->text[0] == '\r');
    // A forced list gives way to a search by the text at the next key event that is neither a key
    // release nor a line end, even when the text stays the same.
    if (m_bForcedShown && !lineEnd) {
        m_bForcedShown = false;
        updateList();
    } else if (getText() != before) {
        m_bForcedShown = false;
        updateList();
    }
    return used;
}

bool ObjectBoxControl::onMouseEvent(uint32_t id, UIA::MouseEventData* data)
{
    const bool used = TextEditControl::onMouseEvent(id, data);
    // Past this point a button was released; other mouse events are the text field's business
    // alone.
    if (id != UIA::kEventMouseButton || data == nullptr ||
        static_cast<const UIA::MouseButtonEventData*>(data)->state != UIA::kMouseUp)
        return used;
    // A forced list still waiting must not replace the search that a click starts.
    m_forcedList.clear();
    const GP::Rect& r = getPosition();
    const bool inside = data->point.x >= r.left && data->point.x < r.right && data->point.y >= r.top &&
                        data->point.y < r.bottom;
    if (used || inside) {
        // The field has already handled the click, so its edit state tells whether the click left
        // it being edited.
        if (getEditState() != eIdle)
            updateList();
        return used;
    }
    // A release outside the field ends the edit with its text kept, and is reported as not
    // handled.
    keepTextLeave();
    return false;
}

void ObjectBoxControl::onReleaseKeyFocus()
{
    // Focus that goes away while the drop-down shows entries does not end the edit, so an entry
    // can still be picked.
    if (dropDownHoldsEntries())
        return;
    keepTextLeave();
}

void ObjectBoxControl::onDestroy()
{
    // The drop-down is closed while the field is still whole, before the base class takes it down.
    if (m_dropDown.isOpen() && dropDownHoldsEntries())
        m_dropDown.close();
    TextEditControl::onDestroy();
}

bool ObjectBoxControl::read(GP::Stream& stream)
{
    if (!TextEditControl::read(stream))
        return false;
    return DETAIL::isStreamGood(stream);
}

bool ObjectBoxControl::write(GP::Stream& stream) { return TextEditControl::write(stream); }

// Receives the events of the box itself and those of its drop-down. Events from other controls are
// reported as not handled.
bool ObjectBoxControl::onControlEvent(uint32_t controlId, uint32_t eventId, ControlEventData* data)
{
    // The last condition keeps the drop-down's events out of this branch should both controls have
    // the same id.
    if (controlId == getID() && eventId == kListenerValue && controlId != m_dropDown.getID()) {
        if (m_dropDown.isOpen() && dropDownHoldsEntries())
            m_dropDown.close();
        return false;
    }
    if (controlId != m_dropDown.getID())
        return false;
    const auto* menuData = static_cast<const PopupMenuControlBase::ControlDataEventData*>(data);
    const Path* path = menuData != nullptr ? menuData->path : nullptr;
    switch (eventId) {
    case PopupMenuControlBase::kEntryChosen:
        // The row is taken before closing, which removes the entries.
        if (path != nullptr && !path->empty())
            m_iSelection = path->front();
        closeDropDown();
        return true;
    case PopupMenuControlBase::kLevelCreated:
        // The pointer has to be set before the entries are added, because their icons go straight
        // to the level.
        m_dropDown.m_pMenuControl = menuData != nullptr ? menuData->level : nullptr;
        updateDropdownPopup();
        return true;
    case PopupMenuControlBase::kLevelDestroyed:
        // Without this the next popup would add its entries behind the old ones, and rows would no
        // longer agree with m_matches.
        m_dropDown.clear();
        m_dropDown.m_pMenuControl = nullptr;
        return true;
    case PopupMenuControlBase::kEntryHighlighted:
        // Moving over the entries changes the selection, so a later arrow key goes on from the
        // highlighted row.
        if (path != nullptr && !path->empty())
            m_iSelection = path->front();
        return true;
    default:
        return true;
    }
}

}  // namespace ZT::TGK
