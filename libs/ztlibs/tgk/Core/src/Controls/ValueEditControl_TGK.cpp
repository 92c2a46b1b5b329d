/*
 * Holds a number together with a mode, a range and a printf-style format, shows it as text on the
 * panel and reads typed text back into a number. Changes pass through setValue, which limits the
 * number to the range, lets convertValueToString build the text, redraws when that text differs
 * and, if asked, tells listeners. trySetValue parses text by mode and hands the result to
 * setValue, or puts the current text back when parsing fails. A mode change first replaces the
 * limits, then refits the format and sets the value again, because both later steps depend on the
 * new mode. The limits' stream layout depends on the mode as well.
 */
#include "ValueEditControl_TGK.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <fmt/printf.h>

#include "Assertion_GP.h"
#include "BasicFormat_GP.h"
#include "DebugTrace_GP.h"
#include "FontManager_TGK.h"
#include "Form_TGK.h"
#include "GetTextDomain_GP.h"
#include "LexicalCastHelper_GP.h"
#include "PictureManager_TGK.h"
#include "ResourceEntry_TGK.h"
#include "StringCompare_GP.h"

namespace ZT::TGK {

namespace {

// Six bytes hold the longest entry with its terminator: "C#-2" needs five, "127" needs four. The
// zero initialiser leaves every entry terminated before it is filled.
struct NameTable {
    char text[128][6] = {};
};

// Copies up to and including the terminator and checks no length, so out must have room for the
// whole of in.
constexpr void putText(char* out, const char* in)
{
    while ((*out++ = *in++) != '\0') {
    }
}

// Writes n in decimal with a terminator. Digits come out lowest first, so they are collected in a
// buffer and copied backwards; four places limit n to -9999..9999.
constexpr void putNumber(char* out, int n)
{
    char digits[4] = {};
    int count = 0;
    const bool negative = n < 0;
    int m = negative ? -n : n;
    // The body runs at least once, so 0 gives "0" rather than an empty text.
    do {
        digits[count++] = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (negative)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
}

constexpr NameTable makeNotes()
{
    constexpr const char* kPitch[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    NameTable t;
    // The remainder by 12 picks the pitch and the quotient less 2 is the octave: 0 gives "C-2", 60
    // gives "C3" (60 / 12 - 2 = 3) and 127 gives "G8".
    for (int n = 0; n < 128; ++n) {
        putText(t.text[n], kPitch[n % 12]);
        char* end = t.text[n];
        // The number is appended at the terminator, since pitch names are one or two characters
        // long.
        while (*end != '\0')
            ++end;
        putNumber(end, n / 12 - 2);
    }
    return t;
}

constexpr NameTable makeControllers()
{
    NameTable t;
    // Index 0 has a word instead of a number; the others are their own index as text, so 7 gives
    // "7".
    putText(t.text[0], "None");
    for (int n = 1; n < 128; ++n)
        putNumber(t.text[n], n);
    return t;
}

constexpr NameTable kNotes = makeNotes();
constexpr NameTable kControllers = makeControllers();

// The result points into t and copies no text, so t must outlive it. Both tables passed here have
// static storage.
constexpr std::array<const char*, 128> pointersOf(const NameTable& t)
{
    std::array<const char*, 128> a{};
    for (size_t i = 0; i < 128; ++i)
        a[i] = t.text[i];
    return a;
}

// Translations of the two tables, looked up once per index.
std::array<const char*, 128> s_wacNote{};
std::array<const char*, 128> s_wacCC{};

// Widths and precisions that big make the formatter build texts of gigabytes or overflow the
// stack; no display needs more than three digits of either. Numbers inside the directives
// (after a "%", up to the conversion character) are checked, literal text is not.
constexpr uint32_t kMaxFormatNumber = 999;

// True when a number inside a directive exceeds kMaxFormatNumber. convertValueToString asks this
// before it lets the formatter see the format.
bool hasOversizedDirective(const std::string& format)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // "%%" is a literal percent sign; both characters are skipped so that digits after it are
        // not taken for a width.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        uint64_t number = 0;
        for (size_t k = i + 1; k < format.size(); ++k) {
            const char c = format[k];
            if (c >= '0' && c <= '9') {
                number = number * 10 + uint64_t(c - '0');
                // Returning at the first excess also keeps number from overflowing, however many
                // digits follow.
                if (number > kMaxFormatNumber)
                    return true;
            } else if (c != '\0' && std::strchr(".$|-+# 'hlL", c) != nullptr) {
                number = 0;
            } else {
                break;
            }
        }
    }
    return false;
}

// The format with its first conversion rewritten so that it takes the mode's one number: a
// float or double, or an integer (integer true). A format without "%" is returned unchanged.
std::string fitFormatToMode(const std::string& format, bool integer)
{
    const size_t percent = format.find('%');
    if (percent == std::string::npos)
        return format;
    // The states follow the order of the parts in a directive, and the comparisons below rely on
    // that order. A part that arrives too late for its state is left out of the result.
    enum { eFlags = 0, eWidth = 1, ePoint = 2, ePrecision = 3, eLength = 4 };
    int state = eFlags;
    bool widthGiven = false;
    std::string out = format.substr(0, percent + 1);
    size_t i = percent + 1;
    for (; i < format.size(); ++i) {
        const char c = format[i];
        bool ends = false;
        switch (c) {
        case ' ':
        case '#':
        case '+':
        case '-':
            if (state == eFlags)
                out += c;
            break;
        case '.':
            // A point is accepted once, before any precision. Integer mode drops it and its
            // digits, so "%.2f dB" becomes "%d dB".
            if (state <= eWidth) {
                if (!integer)
                    out += c;
                state = ePoint;
            }
            break;
        case '0':
            // A zero ahead of the width is a padding flag: it is copied but neither sets
            // widthGiven nor changes the state. A zero within a width, as in "%10d", is copied the
            // same way.
            if (state <= eWidth) {
                out += c;
            } else if (state <= ePrecision) {
                if (!integer)
                    out += c;
                state = ePrecision;
            }
            break;
        case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
            // Digits belong to the width until a point has been seen, and to the precision after
            // it.
            if (state <= eWidth) {
                out += c;
                widthGiven = true;
                state = eWidth;
            } else if (state <= ePrecision) {
                if (!integer)
                    out += c;
                state = ePrecision;
            }
            break;
        case 'h':
        case 'l':
        case 'L':
            if (state == eFlags || state == eWidth || state == ePrecision) {
                out += c;
                state = eLength;
            }
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G':
            if (state != ePoint) {
                // Integer mode turns a floating-point conversion into 'd', because the argument
                // passed for it is an int.
                out += integer ? 'd' : c;
                ends = true;
            }
            break;
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
            if (state == eFlags || state == eWidth || state == ePrecision) {
                // An integer conversion in a float or double mode must become a floating-point
                // one. A given width brings one decimal with it: "%5d" becomes "%5.1f", while "%d"
                // becomes "%f".
                if (integer)
                    out += c;
                else
                    out += widthGiven ? ".1f" : "f";
                ends = true;
            }
            break;
        case 'c': case 'C': case 's': case 'S': case 'p': case 'n':
            // Character, string and pointer conversions cannot take the mode's number, so '?'
            // replaces their letter.
            if (state == eFlags || state == eWidth || state == ePrecision) {
                out += '?';
                ends = true;
            }
            break;
        default:
            // Any other character ends the directive and is copied as it stands.
            out += c;
            ends = true;
            break;
        }
        if (ends) {
            // Steps past the conversion character, which is already dealt with, so the copy below
            // starts at the text after it. Without a conversion character, i reaches the end and
            // nothing is appended.
            ++i;
            break;
        }
    }
    if (i < format.size())
        out.append(format, i, std::string::npos);
    return out;
}

// The modes whose value and limits are handled as 32-bit integers, in setValue as well as in the
// stream.
bool isIntegerMode(uint32_t mode)
{
    return mode == eValueInteger || mode == eValueMidi || mode == eValueMidiChannel;
}

}  // namespace

const std::array<const char*, 128> s_acNote = pointersOf(kNotes);
const std::array<const char*, 128> s_acCC = pointersOf(kControllers);

ValueEditControl::ValueEditControl()
{
    m_panel.setDrawMode(DETAIL::PanelItem::eNone);
    m_panel.setColour(0xFFB0B0B0);
    m_panel.setTextBorders(1, 1, 1, 1);
    setHighlightable(true);
}

// The translated name of index n in the table chosen by m_bControllerNames. n must lie in 0..127,
// as nothing is checked here; both callers make sure of it.
const char* ValueEditControl::midiName(int32_t n)
{
    auto& cache = m_bControllerNames ? s_wacCC : s_wacNote;
    const auto& names = m_bControllerNames ? s_acCC : s_acNote;
    // Null marks an index not looked up yet. An entry is kept for the rest of the run and shared
    // by all controls, so a translation loaded later does not replace it. The pointer refers to
    // the text domain's string and depends on that string staying in place.
    if (cache[size_t(n)] == nullptr)
        cache[size_t(n)] = GP::GetLibraryTextDomain().get(names[size_t(n)]).c_str();
    return cache[size_t(n)];
}

// The plain text used when there is no format or the format fails. "%G" gives up to six
// significant digits, so 0.5 shows as "0.5" and 1234567 as "1.23457E+06".
std::string ValueEditControl::formatValueFallback(const Value& value) const
{
    switch (m_eMode) {
    case eValueFloat:
        return fmt::sprintf("%G", value.getFloat());
    case eValueDouble:
        return fmt::sprintf("%G", value.getDouble());
    default:
        return std::to_string(value.getInt());
    }
}

std::string ValueEditControl::convertValueToString(const Value& value)
{
    // The placeholder comes before every mode, so the value does not matter while it is on.
    if (m_bPlaceholderText)
        return GP::GetApplicationTextDomain().get("???");
    switch (m_eMode) {
    case eValueFloat:
    case eValueInteger:
    case eValueDouble: {
        const bool zero = m_eMode == eValueFloat     ? value.getFloat() == 0.0f
                          : m_eMode == eValueDouble ? value.getDouble() == 0.0
                                                    : value.getInt() == 0;
        // A hidden zero yields an empty text. trySetValue does not parse empty text, so committing
        // it unchanged leaves the value alone and sends no notice.
        if (m_bHideZero && zero)
            return std::string();
        if (m_format.empty())
            return formatValueFallback(value);
        try {
            // The check sits inside the try block so that an oversized number takes the same route
            // as a formatter error: a trace line, then the fallback text.
            if (hasOversizedDirective(m_format))
                throw std::length_error("width or precision above 999");
            if (m_eMode == eValueFloat)
                return GP::DETAIL::BasicFormat<float>(m_format, value.getFloat());
            if (m_eMode == eValueDouble)
                return GP::DETAIL::BasicFormat<double>(m_format, value.getDouble());
            return GP::DETAIL::BasicFormat<int>(m_format, value.getInt());
        } catch (const std::exception& e) {
            // Formats come from resources and callers; a bad one must not break drawing.
            GP::DebugTrace::printLine("TGK", "value format \"" + m_format + "\" cannot be applied: " + e.what());
            return formatValueFallback(value);
        }
    }
    case eValueMidi: {
        const int32_t n = value.getInt();
        if (n >= 0 && n <= 127)
            return midiName(n);
        if (n < 0 && -int64_t(n) <= int64_t(m_customStrings.size()))
            return m_customStrings[size_t(-int64_t(n) - 1)];
        return GP::GetApplicationTextDomain().get("???");
    }
    case eValueMidiChannel: {
        const int32_t n = value.getInt();
        if (n == 0)
            return "omni";
        if (n >= 1 && n <= 16)
            return std::to_string(n);
        return "???";
    }
    default:
        return "???";
    }
}

// Stores v limited to the range and refreshes the text. A number beyond a limit is replaced by
// that limit. With notify set, listeners are told even if the stored value did not change, and
// they run after the panel has its new text.
void ValueEditControl::setValue(const Value& v, bool notify, uint32_t eventId, UIA::EventData* data, bool final)
{
    if (isIntegerMode(m_eMode)) {
        const int32_t x = v.getInt();
        if (x < m_minimum.getInt()) {
            m_value = m_minimum;
        } else if (x > m_maximum.getInt()) {
            m_value = m_maximum;
        } else if (m_eMode == eValueMidiChannel) {
            m_value = Value::makeInt(eValueMidiChannel, std::clamp(x, 0, 16));
        } else if (m_eMode == eValueMidi) {
            // Custom strings extend the MIDI range downwards: three of them allow -3..127. The
            // range check above comes first, and setValueMode sets the minimum to 0, so negative
            // numbers get here only when the minimum has been lowered.
            const int32_t lowest = -int32_t(std::min<size_t>(m_customStrings.size(), INT32_MAX));
            m_value = Value::makeInt(eValueMidi, std::clamp(x, lowest, 127));
        } else {
            m_value = Value::makeInt(eValueInteger, x);
        }
    } else if (m_eMode == eValueFloat) {
        const float f = v.getFloat();
        if (f < m_minimum.getFloat())
            m_value = m_minimum;
        else if (f > m_maximum.getFloat())
            m_value = m_maximum;
        else
            m_value = Value(f);
    } else if (m_eMode == eValueDouble) {
        const double d = v.getDouble();
        if (d < m_minimum.getDouble())
            m_value = m_minimum;
        else if (d > m_maximum.getDouble())
            m_value = m_maximum;
        else
            m_value = Value::makeDouble(d);
    }
    const std::string text = convertValueToString(m_value);
    // Different values can format to the same text, for example 0.121 and 0.122 with "%.2f"; no
    // redraw is requested then.
    if (text != m_panel.getText()) {
        m_panel.setText(text);
        invalidate(0);
    }
    if (notify)
        notifyValue(eventId, data, final);
}

// Sends m_value, that is, the number after limiting and not the one requested. The notice lives on
// the stack, so a listener must copy what it wants to keep.
void ValueEditControl::notifyValue(uint32_t eventId, UIA::EventData* data, bool final)
{
    ValueEditEventData notice;
    notice.event = eventId;
    notice.data = data;
    notice.value = m_value;
    notice.final = final;
    notifyListeners(kListenerValue, &notice, false);
}

// The MIDI modes do not use the format and store it unchanged; it is fitted once setValueMode
// switches to a numeric mode and calls this with m_format itself. The value is then set again
// without a notice, to rebuild the text.
void ValueEditControl::setValueFormat(const std::string& format)
{
    if (m_eMode == eValueMidi || m_eMode == eValueMidiChannel)
        m_format = format;
    else if (m_eMode == eValueFloat || m_eMode == eValueInteger || m_eMode == eValueDouble)
        m_format = fitFormatToMode(format, m_eMode == eValueInteger);
    setValue(m_value, false, 0, nullptr, true);
}

void ValueEditControl::setValueMode(eValueMode mode)
{
    if (mode == m_eMode)
        return;
    const eValueMode previous = m_eMode;
    m_eMode = mode;
    switch (mode) {
    case eValueFloat:
        // Only a change between float and double carries the range over here; from another mode
        // the range starts at 0..1.
        if (previous == eValueDouble) {
            m_minimum = Value(narrowToFloat(m_minimum.getDouble()));
            m_maximum = Value(narrowToFloat(m_maximum.getDouble()));
        } else {
            m_minimum = Value(0.0f);
            m_maximum = Value(1.0f);
        }
        break;
    case eValueInteger:
        // Integer mode keeps the previous limits, converted to integers, instead of setting a
        // default range.
        m_minimum = Value::makeInt(eValueInteger, m_minimum.getInt());
        m_maximum = Value::makeInt(eValueInteger, m_maximum.getInt());
        break;
    case eValueMidi:
        m_minimum = Value::makeInt(eValueMidi, 0);
        m_maximum = Value::makeInt(eValueMidi, 127);
        break;
    case eValueMidiChannel:
        m_minimum = Value::makeInt(eValueMidiChannel, 0);
        m_maximum = Value::makeInt(eValueMidiChannel, 16);
        break;
    case eValueDouble:
        if (previous == eValueFloat) {
            // The float range's ends stand for "unlimited": they become the double range's ends.
            const double lo = m_minimum.getDouble();
            const double hi = m_maximum.getDouble();
            // The comparison can be exact because widening a float to a double does not round.
            // Other ends are kept, so 0..1 stays 0..1.
            m_minimum = Value::makeDouble(lo == -double(FLT_MAX) ? -DBL_MAX : lo);
            m_maximum = Value::makeDouble(hi == double(FLT_MAX) ? DBL_MAX : hi);
        } else {
            m_minimum = Value::makeDouble(0.0);
            m_maximum = Value::makeDouble(1.0);
        }
        break;
    default:
        break;
    }
    // This must follow the new limits, since it sets the value against them. The fitted format
    // overwrites the old one: "%.2f" becomes "%d" in integer mode, and a return to float gives
    // "%f", not the two decimals.
    setValueFormat(m_format);
    setValue(m_value, false, 0, nullptr, true);
}

// Parses text by mode and, on success, sets the value with a final notice. True means that the
// text was understood; the stored number may still have been limited to the range.
bool ValueEditControl::trySetValue(const std::string& text, uint32_t eventId, UIA::EventData* data)
{
    bool ok = false;
    Value parsed;
    if (!text.empty()) {
        switch (m_eMode) {
        case eValueFloat: {
            float f = 0.0f;
            GP::DETAIL::LexicalCastHelper(text, f, &ok);
            parsed = Value(f);
            break;
        }
        case eValueInteger: {
            int i = 0;
            GP::DETAIL::LexicalCastHelper(text, i, &ok);
            parsed = Value::makeInt(eValueInteger, i);
            break;
        }
        case eValueDouble: {
            double d = 0.0;
            GP::DETAIL::LexicalCastHelper(text, d, &ok);
            parsed = Value::makeDouble(d);
            break;
        }
        case eValueMidi: {
            // Names are tried first, then custom strings, then a plain number. With note names
            // "C3" gives 60 by name, and "60" gives the same through the number. Among equal
            // custom strings the first wins.
            for (int32_t n = 0; n < 128 && !ok; ++n) {
                if (GP::wstrcmpc<char>(text.c_str(), midiName(n), false) == 0) {
                    parsed = Value::makeInt(eValueMidi, n);
                    ok = true;
                }
            }
            for (size_t k = 0; k < m_customStrings.size() && k < size_t(INT32_MAX) && !ok; ++k) {
                if (GP::wstrcmpc<char>(text.c_str(), m_customStrings[k].c_str(), false) == 0) {
                    // The inverse of the lookup in convertValueToString: entry 0 becomes -1, entry
                    // 1 becomes -2.
                    parsed = Value::makeInt(eValueMidi, -1 - int32_t(k));
                    ok = true;
                }
            }
            if (!ok) {
                int i = 0;
                GP::DETAIL::LexicalCastHelper(text, i, &ok);
                const int32_t lowest = -int32_t(std::min<size_t>(m_customStrings.size(), INT32_MAX));
                parsed = Value::makeInt(eValueMidi, std::clamp(i, lowest, 127));
            }
            break;
        }
        case eValueMidiChannel: {
            std::string upper = text;
            // Upper-casing the ASCII letters accepts "omni" in any case, including the form that
            // convertValueToString shows.
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = char(c - 'a' + 'A');
            if (upper == "OMNI") {
                parsed = Value::makeInt(eValueInteger, 0);
                ok = true;
            } else {
                int i = 0;
                GP::DETAIL::LexicalCastHelper(text, i, &ok);
                // A number outside the channels is limited rather than rejected: "20" becomes 16.
                parsed = Value::makeInt(eValueInteger, std::clamp(i, 0, 16));
            }
            break;
        }
        default:
            break;
        }
    }
    // Rejected text is replaced by the text of the unchanged value, and listeners hear nothing.
    if (!ok) {
        const std::string shown = convertValueToString(m_value);
        if (m_panel.setText(shown))
            invalidate(0);
        return false;
    }
    setValue(parsed, true, eventId, data, true);
    return true;
}

void ValueEditControl::adjustSize()
{
    // The size follows the panel only in the two picture modes; in the others the control keeps
    // its position and size.
    const uint32_t mode = m_panel.getDrawMode();
    if (mode != DETAIL::PanelItem::ePicture && mode != DETAIL::PanelItem::eStretchedPicture)
        return;
    GP::Rect rect = getPosition();
    m_panel.adjustSize(rect);
    setPosition(rect);
}

void ValueEditControl::setEnable(bool enable)
{
    if (enable == isEnabled())
        return;
    Control::setEnable(enable);
    // The base class has already taken the new state; the extra redraw is for the frame that
    // depends on it.
    if (m_bDisabledFrame)
        invalidate(0);
}

bool ValueEditControl::isTransparent() const { return m_panel.isTransparent(); }

void ValueEditControl::onInit(Form* form)
{
    Control::onInit(form);
    if (form != nullptr) {
        auto& picture = m_panel.getPictureRef();
        // Resources are acquired only for a non-zero id with nothing held yet, so a repeated call
        // does not acquire them twice. The timer flag does the same for the timer.
        if (picture.getID() != 0 && picture.get() == nullptr)
            picture.acquire(form->getPictureManager());
        auto& font = m_panel.getFontRef();
        if (font.getID() != 0 && font.get() == nullptr)
            font.acquire(form->getFontManager());
        if (!m_bTimerRunning) {
            setTimer(0, 10);
            m_bTimerRunning = true;
        }
    }
}

// Gives back what onInit took before the base class shuts down. The form may be null, in which
// case the releases get no manager. Clearing the flag lets a later onInit start the timer again.
void ValueEditControl::onDestroy()
{
    Form* form = getForm();
    if (m_bTimerRunning) {
        deleteTimer(0);
        m_bTimerRunning = false;
    }
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
    Control::onDestroy();
}

// Reads the lower, then the upper limit in the mode's own type: two 32-bit integers, two floats or
// two doubles. An unknown mode consumes nothing. Must stay in step with writeLimits.
bool ValueEditControl::readLimits(GP::Stream& stream, uint32_t mode)
{
    if (isIntegerMode(mode)) {
        const int32_t lo = stream.readS32();
        const int32_t hi = stream.readS32();
        m_minimum = Value::makeInt(eValueInteger, lo);
        m_maximum = Value::makeInt(eValueInteger, hi);
    } else if (mode == eValueFloat) {
        const float lo = stream.readF32();
        const float hi = stream.readF32();
        m_minimum = Value(lo);
        m_maximum = Value(hi);
    } else if (mode == eValueDouble) {
        const double lo = stream.readF64();
        const double hi = stream.readF64();
        m_minimum = Value::makeDouble(lo);
        m_maximum = Value::makeDouble(hi);
    }
    return true;
}

void ValueEditControl::writeLimits(GP::Stream& stream) const
{
    if (isIntegerMode(m_eMode)) {
        stream.writeS32(m_minimum.getInt());
        stream.writeS32(m_maximum.getInt());
    } else if (m_eMode == eValueFloat) {
        stream.writeF32(m_minimum.getFloat());
        stream.writeF32(m_maximum.getFloat());
    } else if (m_eMode == eValueDouble) {
        stream.writeF64(m_minimum.getDouble());
        stream.writeF64(m_maximum.getDouble());
    }
}

bool ValueEditControl::read(GP::Stream& stream)
{
    if (!Control::read(stream))
        return false;
    // Records before version 3 carry no mode, so float is set before anything is read.
    m_eMode = eValueFloat;
    const uint32_t version = stream.readU32();
    ZT_ASSERT_MSG(version <= kRecordVersion, "Invalid ValueEdit control resource version!");
    if (version == 0 || version > kRecordVersion)
        return false;
    Form* form = getForm();
    // Reading replaces the ids; what was acquired under the old ones goes back first.
    m_panel.getPictureRef().release(form != nullptr ? form->getPictureManager() : nullptr);
    // Releasing also matters for onInit, which acquires only where nothing is held.
    m_panel.getFontRef().release(form != nullptr ? form->getFontManager() : nullptr);
    m_panel.TextPanelItem::read(stream);
    // Versions 2 and 3 store float limits and the format ahead of the flags; version 3 adds the
    // mode at the end. Version 1 ends after the panel.
    if (version == 2 || version == 3) {
        const float lo = stream.readF32();
        const float hi = stream.readF32();
        m_minimum = Value(lo);
        m_maximum = Value(hi);
        m_format = stream.readString();
        m_bClickToEdit = stream.readBoolean();
        m_bHideZero = stream.readBoolean();
        m_iSliderMode = stream.readS32();
        m_fDragSpeed = stream.readF32();
        m_bKeyboardSteps = stream.readBoolean();
        if (version == 3)
            m_eMode = eValueMode(stream.readU32());
    } else if (version >= 4) {
        m_bClickToEdit = stream.readBoolean();
        m_bHideZero = stream.readBoolean();
        m_iSliderMode = stream.readS32();
        m_fDragSpeed = stream.readF32();
        m_bKeyboardSteps = stream.readBoolean();
        // The mode has to be known before the limits, as it decides their type and size: 8 bytes
        // for a float or integer pair, 16 for doubles. It is assigned directly because
        // setValueMode would replace the limits.
        m_eMode = eValueMode(stream.readU32());
        readLimits(stream, m_eMode);
        m_format = stream.readString();
        if (version == 5)
            m_bDisabledFrame = stream.readS8() != 0;
    }
    // Stream errors are checked once, at the end, so a record that breaks off returns false with
    // members already overwritten.
    return DETAIL::isStreamGood(stream);
}

// The order must match the newest layout in read, with the mode ahead of the limits. The fields
// carry no tags, so another field needs a new version number and its own branch in read.
bool ValueEditControl::write(GP::Stream& stream)
{
    if (!Control::write(stream))
        return false;
    stream.writeU32(kRecordVersion);
    m_panel.TextPanelItem::write(stream);
    stream.writeBoolean(m_bClickToEdit);
    stream.writeBoolean(m_bHideZero);
    stream.writeS32(m_iSliderMode);
    stream.writeF32(m_fDragSpeed);
    stream.writeBoolean(m_bKeyboardSteps);
    stream.writeU32(m_eMode);
    writeLimits(stream);
    stream.writeString(m_format);
    stream.writeS8(m_bDisabledFrame ? 1 : 0);
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
