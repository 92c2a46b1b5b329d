/*
 * Reads, lays out and draws aligned text of one or more lines, and shortens lines that are too
 * wide. draw places the lines vertically, passes each through cropString when cropping is on, and
 * hands it to drawOneLine for the horizontal placement. The croppers estimate a cut from
 * code-point advances where a standard font is available and then correct it with the font's
 * measured string width, cutting only between code points. File names are shortened at slashes
 * instead, after an optional swap of a known folder for its alias. The line count is cached and
 * has to follow each change of the text.
 */
#include "TextItem_TGK.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "Assertion_GP.h"
#include "BasicFont_TGK.h"
#include "Filesystem_FS.h"
#include "GetTextDomain_GP.h"
#include "ResourceEntry_TGK.h"
#include "StringEncoding_GP.h"

namespace ZT::TGK::DETAIL {

namespace {

// Byte offsets of the code points of text (bad bytes one each), followed by the text's size.
std::vector<size_t> codePointStarts(const std::string& text)
{
    // For the bytes 61 C3 A9 this gives 0, 1, 3. The closing entry makes the number of code points
    // size() - 1 and lets a cut at the very end be looked up like the others.
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += BasicFont::decodeChar(text.data(), text.size(), i, cp);
    }
    starts.push_back(text.size());
    return starts;
}

// Advance of the code point at text[i] after previous, with its byte count in length.
int advanceAt(const BasicFont& font, const std::string& text, size_t i, char32_t& previous, bool first,
              size_t& length)
{
    char32_t cp = 0;
    length = BasicFont::decodeChar(text.data(), text.size(), i, cp);
    // The first code point has no predecessor, so previous is meaningless there and kerning is
    // left out.
    const int w = (first ? 0 : font.getKerningDelta(previous, cp)) + font.getCharAdvance(cp);
    previous = cp;
    return w;
}

// The code-point measure: kerning and advances up to the first line feed.
int64_t codePointWidth(const BasicFont& font, const std::string& text)
{
    int64_t sum = 0;
    char32_t previous = 0;
    size_t length = 0;
    // The step uses the length that advanceAt sets in the body, so the body must run for each
    // position before i moves on.
    for (size_t i = 0; i < text.size() && text[i] != '\n'; i += length)
        sum += advanceAt(font, text, i, previous, i == 0, length);
    return sum;
}

// Number of leading code points whose running code-point measure stays within limit.
size_t codePointsWithin(const BasicFont& font, const std::string& text, int64_t limit)
{
    int64_t sum = 0;
    char32_t previous = 0;
    size_t length = 0;
    size_t count = 0;
    for (size_t i = 0; i < text.size() && text[i] != '\n'; i += length, ++count) {
        sum += advanceAt(font, text, i, previous, i == 0, length);
        // Breaking here skips ++count, so the code point that overflows isn't counted. Advances of
        // 6 with a limit of 13 give sums 6, 12, 18 and a count of 2.
        if (sum > limit)
            break;
    }
    return count;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int stringWidth(const Font& font, const std::string& text) { return font.getStringWidth(text.c_str(), -1); }

}  // namespace

bool TextItem::read(GP::Stream& stream)
{
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kVersion, "Invalid Text Item resource version!");
    stream.readU32();  // reference marker
    const uint32_t id = stream.readU32();
    if (id != m_font.getID()) {
        // The owner released what it held before reading; only the id is new.
        m_font.release(nullptr);
        m_font.assignID(id);
    }
    m_iHorzAlignment = stream.readU32();
    m_iVertAlignment = stream.readU32();
    const std::string bytes = stream.readString();
    // Records before version 2 hold Windows Latin-1 and are converted; later ones are taken as
    // UTF-8.
    const GP::StringEncoding utf8(bytes, version < 2 ? GP::StringEncoding::eWindowsLatin1
                                                     : GP::StringEncoding::eUTF8Filtered);
    std::string text = GP::GetResourceTextDomain().get(utf8);
    // The text domain is asked with the text as stored, and only its answer has each backslash-n
    // pair turned into one line feed, so a translation can contain such pairs as well.
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, 1, '\n');
    m_text = std::move(text);
    countLines();
    return isStreamGood(stream);
}

bool TextItem::write(GP::Stream& stream)
{
    stream.writeU32(kVersion);
    stream.writeU32(1);
    stream.writeU32(m_font.getID());
    stream.writeU32(m_iHorzAlignment);
    stream.writeU32(m_iVertAlignment);
    stream.writeString(m_text);
    return isStreamGood(stream);
}

bool TextItem::setText(const char* text)
{
    ZT_ASSERT(text != nullptr);
    return setText(std::string(text));
}

bool TextItem::setText(const std::string& text)
{
    // The result tells the caller whether anything changed; an equal text leaves the cached line
    // count valid.
    if (text == m_text)
        return false;
    m_text = text;
    countLines();
    return true;
}

void TextItem::countLines()
{
    // A trailing line feed opens another line: "a\nb\n" counts as 3. Empty text counts as 0, which
    // makes draw return early.
    m_iLineCount = m_text.empty() ? 0 : int32_t(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
}

void TextItem::draw(UIA::Picture& target, const GP::Rect& rect, const char* text, bool selected)
{
    Font* font = getFont();
    if (font == nullptr || (text == nullptr && m_iLineCount == 0))
        return;
    // Text passed in replaces the stored text and is treated as a single line whatever it
    // contains.
    const int64_t lines = text != nullptr ? 1 : m_iLineCount;
    const int64_t h = font->getCharHeight();
    // The space left over is negative when the lines are taller than the rectangle, and centred or
    // bottom-aligned text then starts above it. A height of 40 with two lines of 15 leaves 10, so
    // centring starts at 5.
    const int64_t free = int64_t(rect.bottom) - rect.top - lines * h;
    int64_t y = m_iVertAlignment == 2 ? free : m_iVertAlignment == 1 ? free / 2 : 0;
    const int32_t width = clamp32(int64_t(rect.right) - rect.left);
    // y is captured by reference, so each call sees the value the loop below has advanced to.
    auto drawLine = [&](const std::string& line) {
        if (m_bCrop)
            drawOneLine(target, rect, cropString(line, width).c_str(), selected, clamp32(y));
        else
            drawOneLine(target, rect, line.c_str(), selected, clamp32(y));
    };
    // The conditional yields a temporary string in both cases, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& all = text != nullptr ? std::string(text) : m_text;
    if (lines == 1) {
        drawLine(all.substr(0, all.find('\n')));
        return;
    }
    size_t begin = 0;
    // begin may equal the size, which is how the empty last line of "a\n" is reached; substr
    // accepts that position. After the last line begin is one past the size and the loop ends.
    for (int64_t i = 0; i < lines && begin <= all.size(); ++i, y += h) {
        const size_t end = std::min(all.find('\n', begin), all.size());
        drawLine(all.substr(begin, end - begin));
        begin = end + 1;
    }
}

void TextItem::drawOneLine(UIA::Picture& target, const GP::Rect& rect, const char* line, bool selected, int32_t y)
{
    Font* font = getFont();
    if (font == nullptr || line == nullptr)
        return;
    // In 64 bits: the rectangle may come from a resource.
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t lineWidth = font->getStringWidth(line, -1);
    // A line wider than the rectangle gives a negative x when centred or right-aligned, so it
    // sticks out on the left. With width 100 and a line of 40, centring gives x 30.
    const int64_t x = m_iHorzAlignment == eAlignCentre ? (width - lineWidth) / 2
                      : m_iHorzAlignment == eAlignRight ? width - lineWidth
                                                        : 0;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    const int32_t left = clamp32(rect.left + x), top = clamp32(int64_t(rect.top) + y);
    if (selected)
        font->drawSelected(target, left, top, clamp32(width - x), clamp32(height - y), line);
    else
        font->draw(target, left, top, clamp32(width - x), clamp32(height - y), line);
}

std::string TextItem::cropString(const GP::CharSequence<char>& text, int32_t width) const
{
    switch (m_iCropType) {
    case eCropPrepend:
        return cropStringPrepend(text, width);
    case eCropFileName:
    case eCropFileNameAliases:
    case eCropFileNameNoSlash:
    case eCropFileNameAliasesNoSlash:
        return cropStringFileName(text.str().c_str(), width);
    case eCropMiddle:
        return cropStringMiddle(text, width);
    default:
        return cropStringAppend(text, width);
    }
}

std::string TextItem::cropStringAppend(const GP::CharSequence<char>& text, int32_t w) const
{
    const Font* font = getFont();
    std::string t = text.str();
    if (font == nullptr)
        return t;
    const BasicFont* basic = font->getStandardFont();
    // A negative width skips this exit, so even an empty text goes on and comes back as the
    // marker.
    if (w >= 0 && (t.empty() || basic == nullptr))
        return t;
    if (basic != nullptr && codePointWidth(*basic, t) <= w)
        return t;
    const std::vector<size_t> starts = codePointStarts(t);
    const size_t n = starts.size() - 1;
    if (n == 0)
        return m_cropMarker;
    const int e = stringWidth(*font, m_cropMarker);
    // A marker wider than the space is left out of the estimate; the measured check below still
    // includes it.
    const int e1 = e > w ? 0 : e;
    size_t k = (e1 >= w || basic == nullptr) ? n : codePointsWithin(*basic, t, int64_t(w) - e1);
    // For ten code points of 6, a marker of 9 and a width of 50, 41 remains for text and the
    // estimate is 6. Measured, 6 give 45 and 7 would give 51, so 6 stay.
    k = std::min(k, n - 1);  // never the whole text
    auto fits = [&](size_t cut) { return stringWidth(*font, t.substr(0, starts[cut]) + m_cropMarker) <= w; };
    // The estimate ignores how the font measures the joined string, so k is moved down until it
    // fits or up while one more still fits. At k = 0 the marker is returned alone, even if it is
    // too wide itself.
    if (k > 0 && !fits(k)) {
        while (k > 0 && !fits(k))
            --k;
    } else {
        while (k + 1 < n && fits(k + 1))
            ++k;
    }
    return t.substr(0, starts[k]) + m_cropMarker;
}

std::string TextItem::cropStringPrepend(const GP::CharSequence<char>& text, int32_t w) const
{
    const Font* font = getFont();
    std::string t = text.str();
    if (font == nullptr)
        return t;
    const BasicFont* basic = font->getStandardFont();
    if (w >= 0 && (t.empty() || basic == nullptr))
        return t;
    const int64_t total = basic != nullptr ? codePointWidth(*basic, t) : 0;
    if (basic != nullptr && total <= w)
        return t;
    const std::vector<size_t> starts = codePointStarts(t);
    const size_t n = starts.size() - 1;
    if (n == 0)
        return m_cropMarker;
    const int e = stringWidth(*font, m_cropMarker);
    const int e1 = e > w ? 0 : e;
    const int64_t drop = total - w - e1;
    size_t k = (drop < 1 || basic == nullptr) ? n : codePointsWithin(*basic, t, drop);
    // k is the number of leading code points to drop. The lower bound 1 makes sure something is
    // cut; n leaves the marker alone.
    k = std::clamp<size_t>(k, 1, n);  // never the whole text
    auto fits = [&](size_t cut) { return stringWidth(*font, m_cropMarker + t.substr(starts[cut])) <= w; };
    // The search ends at the smallest cut that fits. With ten code points of 6, a marker of 9 and
    // a width of 50, that is k = 4: the last six take 36, 45 with the marker.
    if (!fits(k)) {
        while (k < n && !fits(k))
            ++k;
    } else {
        while (k > 1 && fits(k - 1))
            --k;
    }
    return m_cropMarker + t.substr(starts[k]);
}

std::string TextItem::cropStringMiddle(const GP::CharSequence<char>& text, int32_t w) const
{
    const Font* font = getFont();
    std::string t = text.str();
    if (font == nullptr)
        return t;
    const BasicFont* basic = font->getStandardFont();
    if (w >= 0 && (t.empty() || basic == nullptr))
        return t;
    if (basic != nullptr && codePointWidth(*basic, t) <= w)
        return t;
    const int e = stringWidth(*font, m_cropMarker);
    // Without room for the marker there is no middle to speak of, so the text is cut at its end
    // instead.
    if (e > w)
        return cropStringAppend(text, w);
    const std::vector<size_t> starts = codePointStarts(t);
    const size_t n = starts.size() - 1;
    if (n == 0)
        return m_cropMarker;
    // The head gets half of what the marker leaves: width 50 and marker 9 give 20, enough for
    // three code points of 6. The tail gets all the rest, including what the head didn't use.
    const int32_t half = (w - e) / 2;
    size_t h = (half <= 0 || basic == nullptr) ? 0 : codePointsWithin(*basic, t, half);
    // Holding h below n keeps j = n a valid start for the tail, at least one code point past the
    // head.
    h = std::min(h, n - 1);
    const std::string head = t.substr(0, starts[h]) + m_cropMarker;
    // The tail starts after the head and at least one code point later, so something is cut.
    auto fits = [&](size_t j) { return stringWidth(*font, head + t.substr(starts[j])) <= w; };
    size_t j = n;
    if (basic != nullptr) {
        // Estimate from the end with the advances that remain after the head and the marker.
        int64_t budget = int64_t(w) - stringWidth(*font, head);
        char32_t cp = 0;
        // Continuing the example, head and marker take 27 and leave 23, so three code points are
        // taken from the end. Kerning isn't counted here, which is why the measured check follows.
        while (j > h + 1) {
            BasicFont::decodeChar(t.data(), t.size(), starts[j - 1], cp);
            budget -= basic->getCharAdvance(cp);
            if (budget < 0)
                break;
            --j;
        }
    }
    if (!fits(j)) {
        while (j < n && !fits(j))
            ++j;
        // At j = n the tail is empty, so nothing is left to drop and the head with its marker is
        // returned even if too wide.
        if (!fits(j))
            return head;
    } else {
        while (j > h + 1 && fits(j - 1))
            --j;
    }
    return head + t.substr(starts[j]);
}

std::string TextItem::cropStringFileName(const char* text, int32_t w) const
{
    const std::string t = text != nullptr ? text : "";
    std::string work;
    const bool aliases = m_iCropType == eCropFileNameAliases || m_iCropType == eCropFileNameAliasesNoSlash;
    // substituteAlias leaves work untouched when no folder matches, so the plain text has to be
    // copied in that case.
    if (!aliases || !substituteAlias(symbolicFolders(), t, work))
        work = t;
    if ((m_iCropType == eCropFileNameNoSlash || m_iCropType == eCropFileNameAliasesNoSlash) && !work.empty() &&
        work.back() == '/')
        work.pop_back();
    const Font* font = getFont();
    if (font == nullptr || stringWidth(*font, work) <= w)
        return work;
    if (stringWidth(*font, m_cropMarker) > w)
        return cropStringPrepend(work, w);
    size_t first = work.find('/');
    size_t last = work.rfind('/');
    // For a path ending in a slash, last steps back to the slash before, so the final folder name
    // is kept together with its slash.
    if (last != std::string::npos && last + 1 == work.size() && last > 0)
        last = work.rfind('/', last - 1);
    // Two different slashes are needed to have something between them to replace; otherwise the
    // front is cut.
    if (first == std::string::npos || last == std::string::npos || first >= last)
        return cropStringPrepend(work, w);
    auto candidate = [&] { return work.substr(0, first + 1) + m_cropMarker + work.substr(last); };
    std::string current = candidate();
    if (stringWidth(*font, current) > w)
        return cropStringPrepend(work, w);
    std::string best = current;
    bool atEnd = true;
    // The kept parts grow by one path element in turn, the end first. "a/b/c/d/e.wav" starts as
    // "a/", marker, "/e.wav", then gains "/d" at the end, then "b/" at the front. On each pass
    // current is known to fit and first is less than last.
    for (;;) {
        // Being within 10 of the width is close enough to stop without trying another element.
        if (stringWidth(*font, current) >= int64_t(w) - 10)
            return current;
        best = current;
        if (atEnd) {
            const size_t p = work.rfind('/', last - 1);
            // When the two sides would meet there is nothing left to hide in between, so the last
            // fitting form is returned. As last is greater than first, last - 1 can't wrap around.
            if (p == std::string::npos || p <= first)
                return best;
            last = p;
        } else {
            const size_t p = work.find('/', first + 1);
            if (p == std::string::npos || p >= last)
                return best;
            first = p;
        }
        atEnd = !atEnd;
        current = candidate();
        if (stringWidth(*font, current) > w)
            return best;
    }
}

void TextItem::addAlias(std::map<std::string, std::string>& map, std::string path)
{
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    // "/data/Music/" becomes the key "/data/Music" with the alias "[Music]". The root "/" is empty
    // by now, has no slash and gets no entry.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    std::string alias(1, '[');
    alias.append(path, slash + 1, std::string::npos);
    alias.push_back(']');
    map[path] = std::move(alias);
}

const std::map<std::string, std::string>& TextItem::symbolicFolders()
{
    // Built on the first call and shared afterwards, so later changes of the system's folders
    // aren't noticed. Folders with the same path share one entry.
    static const std::map<std::string, std::string> s_mapSymbolicFolders = [] {
        std::map<std::string, std::string> map;
        using Folder = zt::filesystem::path (*)();
        for (Folder folder : {&zt::filesystem::system_data_dir, &zt::filesystem::home_dir,
                              &zt::filesystem::user_documents_dir, &zt::filesystem::user_music_dir,
                              &zt::filesystem::user_pictures_dir}) {
            // The try block sits inside the loop so that one failing folder doesn't cost the
            // others their aliases.
            try {
                addAlias(map, zt::filesystem::to_utf8_string(folder()));
            } catch (const std::exception&) {
                // A folder the system cannot tell has no alias.
            }
        }
        return map;
    }();
    return s_mapSymbolicFolders;
}

bool TextItem::substituteAlias(const std::map<std::string, std::string>& map, const std::string& text,
                               std::string& result)
{
    bool found = false;
    for (const auto& [key, alias] : map) {
        const int order = text.compare(0, key.size(), key);
        if (order < 0)
            break;  // this key and every later one sort after the text's own prefix
        // The match must end at a path element: "/data/Music2" doesn't match "/data/Music". An
        // order of 0 means text is at least as long as the key, so the index is valid.
        if (order == 0 && (text.size() == key.size() || text[key.size()] == '/')) {
            // The loop goes on after a match because a longer key sorts after its own prefix, so
            // the deepest folder wins. With "/data" and "/data/Music" as keys, "/data/Music/x.wav"
            // ends up as "[Music]/x.wav".
            result = alias + text.substr(key.size());
            found = true;
        }
    }
    return found;
}

}  // namespace ZT::TGK::DETAIL
