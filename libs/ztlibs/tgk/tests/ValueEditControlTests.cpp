// The value field's model: values and their kinds, clamping by mode, the text of a value (note
// and controller names, channels, formats and their sanitising), parsing typed text, the range
// a mode switch leaves, and the "ValueEdit" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Assertion_GP.h"
#include "DebugTrace_GP.h"
#include "FormTestSupport.h"
#include "GenericControl_TGK.h"
#include "TgkTestSupport.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::TEST {
namespace {

// Takes the kind as a plain number: 1 is integer, 2 MIDI and 3 channel, while 0 and 4 are float
// and double. The tests also pass 7, 8 and 9 to get values of no known kind.
Value intValue(uint32_t kind, int32_t i) { return Value::makeInt(kind, i); }

// Keeps value and final flag at the same index, and skips other events, whose data may not be a
// ValueEditEventData. Returning false leaves the events unclaimed.
struct ValueRecorder : ControlListener {
    bool onControlEvent(uint32_t, uint32_t eventId, ControlEventData* data) override
    {
        if (eventId == kListenerValue) {
            auto* v = static_cast<ValueEditEventData*>(data);
            values.push_back(v->value);
            finals.push_back(v->final);
        }
        return false;
    }
    std::vector<Value> values;
    std::vector<bool> finals;
};

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values beyond the int32_t range
// stop at its ends, and NaN and unknown kinds read as 0, since converting such a float directly
// would be undefined in C++.
TEST(ValueTest, ReadingRoundsToEvenAndSaturates)
{
    struct Case {
        Value v;
        int32_t asInt;
    } cases[] = {
        {Value(2.5f), 2},         {Value(3.5f), 4},           {Value(-2.5f), -2},
        {Value(-3.5f), -4},       {Value(2.4f), 2},           {Value::makeDouble(1e12), INT32_MAX},
        {Value(-1e20f), INT32_MIN}, {Value(std::nanf("")), 0}, {intValue(7, 5), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.v.getInt(), c.asInt) << c.v.getDouble();
    // Too large for a float: the result is the largest finite one, not infinity.
    EXPECT_EQ(Value::makeDouble(1e300).getFloat(), FLT_MAX);
    EXPECT_EQ(intValue(2, -3).getFloat(), -3.0f);
    EXPECT_EQ(intValue(9, 4).getDouble(), 0.0);
}

// The target keeps its own kind and converts the source to it: a float of 2.5 put into an integer
// becomes 2. Kind 3 is held to 0 to 16. Kind 2 stops at 127 but lets -40 through, because negative
// numbers stand for custom strings; cutting at 0 is left to the field's range.
TEST(ValueTest, SetValueKeepsTheKindAndItsLimits)
{
    struct Case {
        uint32_t kind;
        Value source;
        Value expected;
    } cases[] = {
        {0, intValue(1, 3), Value(3.0f)},
        {1, Value(2.5f), intValue(1, 2)},
        {2, intValue(1, 200), intValue(2, 127)},
        {2, intValue(1, -40), intValue(2, -40)},
        {3, intValue(1, 20), intValue(3, 16)},
        {3, intValue(1, -1), intValue(3, 0)},
        {4, Value(0.25f), Value::makeDouble(0.25)},
        {1, intValue(8, 5), intValue(1, 0)},
    };
    for (const auto& c : cases) {
        Value v = Value::zero(c.kind);
        v.setValue(c.source);
        EXPECT_EQ(v, c.expected) << "kind " << c.kind;
    }
}

// Twelve notes per octave, counted from -2: 60 / 12 - 2 = 3 gives C3, and 127 is 10 octaves and 7
// semitones up, G8. Controller 0 is the one entry here with a word instead of its number.
TEST(ValueNamesTest, NoteAndControllerTablesNameEveryNumber)
{
    EXPECT_STREQ(s_acNote[0], "C-2");
    EXPECT_STREQ(s_acNote[1], "C#-2");
    EXPECT_STREQ(s_acNote[23], "B-1");
    EXPECT_STREQ(s_acNote[24], "C0");
    EXPECT_STREQ(s_acNote[60], "C3");
    EXPECT_STREQ(s_acNote[127], "G8");
    EXPECT_STREQ(s_acCC[0], "None");
    EXPECT_STREQ(s_acCC[1], "1");
    EXPECT_STREQ(s_acCC[127], "127");
}

// The recorder listens to the shared field; tests that go through a table create a new control for
// each case, so that no mode or range carries over.
class ValueEditTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        field.addEventListener(&rec);
    }
    ValueEditControl field;
    ValueRecorder rec;
};

TEST_F(ValueEditTest, MidiModeClampsToTheRangeAndNamesCustomStrings)
{
    field.setValueMode(eValueMidi);
    // The source is a plain integer, yet the stored value has the MIDI kind because the mode
    // decides it. -5 is raised to the mode's minimum of 0.
    field.setValue(intValue(1, -5), false, 0, nullptr, true);
    EXPECT_EQ(field.getValue(), intValue(2, 0));
    EXPECT_EQ(field.getText(), "C-2");

    field.setCustomStrings({"Off", "Learn"});
    // Custom strings belong to the negative values, the second one to -2. The default minimum of 0
    // would keep them out of reach, so it has to be lowered first.
    field.setMinimum(intValue(2, -2));
    field.setValue(intValue(1, -2), false, 0, nullptr, true);
    EXPECT_EQ(field.getValue(), intValue(2, -2));
    EXPECT_EQ(field.getText(), "Learn");
    field.setValue(intValue(1, -3), false, 0, nullptr, true);
    EXPECT_EQ(field.getValue(), intValue(2, -2));
    field.setValue(intValue(1, 61), false, 0, nullptr, true);
    EXPECT_EQ(field.getText(), "C#3");
    // Switches from the note table to the controller table, where 0 reads "None" instead of "C-2".
    field.setControllerNames(true);
    field.setValue(intValue(1, 0), false, 0, nullptr, true);
    EXPECT_EQ(field.getText(), "None");
    // With the placeholder on, the text no longer depends on the value: 7 would otherwise show as
    // a controller number.
    field.setPlaceholderText(true);
    field.setValue(intValue(1, 7), false, 0, nullptr, true);
    EXPECT_EQ(field.getText(), "???");
}

TEST_F(ValueEditTest, BelowTheMinimumStoresTheMinimumItselfWithItsKind)
{
    field.setValueMode(eValueInteger);
    field.setMinimum(Value(-3.0f));
    field.setValue(intValue(1, -10), false, 0, nullptr, true);
    // Clamping from below copies the minimum as it is, so an integer field can hold a float here.
    // Code that reads the value must convert it and not rely on the mode.
    EXPECT_EQ(field.getValue(), Value(-3.0f));
    // Going from integer to float resets the range to 0 to 1, which is why 4.0 ends up as 1.0
    // below.
    field.setValueMode(eValueFloat);
    // The second argument asks for the listener to be told and the last one is passed on as the
    // final flag. The event carries the clamped value, not the 4.0 that was asked for.
    field.setValue(Value(4.0f), true, 7, nullptr, false);
    EXPECT_EQ(field.getValue(), Value(1.0f));
    ASSERT_EQ(rec.values.size(), 1u);
    EXPECT_EQ(rec.values[0], Value(1.0f));
    EXPECT_FALSE(rec.finals[0]);
}

TEST_F(ValueEditTest, TypedTextParsesByMode)
{
    // Numbers past the range are accepted and clamped, so "200" gives 127 and "17" gives 16. Text
    // that is not wholly a number of the mode is refused: "1.5" for an integer, "0.25x" for a
    // float, and the empty string. Spaces around a number do not matter, nor does the case of note
    // names.
    struct Case {
        eValueMode mode;
        const char* text;
        bool ok;
        Value value;
    } cases[] = {
        {eValueMidi, "c3", true, intValue(2, 60)},
        {eValueMidi, "C#-2", true, intValue(2, 1)},
        {eValueMidi, "64", true, intValue(2, 64)},
        {eValueMidi, "200", true, intValue(2, 127)},
        {eValueMidiChannel, "OMNI", true, intValue(3, 0)},
        {eValueMidiChannel, "17", true, intValue(3, 16)},
        {eValueMidiChannel, " 5 ", true, intValue(3, 5)},
        {eValueFloat, " 0.25", true, Value(0.25f)},
        {eValueFloat, "0.25x", false, Value(0.0f)},
        {eValueInteger, "1.5", false, intValue(1, 0)},
        {eValueDouble, "1e-3", true, Value::makeDouble(0.001)},
        {eValueFloat, "", false, Value(0.0f)},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        ValueRecorder r;
        f.addEventListener(&r);
        f.setValueMode(c.mode);
        EXPECT_EQ(f.trySetValue(c.text, 1100, nullptr), c.ok) << c.text;
        EXPECT_EQ(f.getValue(), c.value) << c.text;
        // Refused text must leave the value alone and send no event.
        EXPECT_EQ(r.values.size(), c.ok ? 1u : 0u) << c.text;
        // The shown text is rebuilt from the value in both outcomes, so what was typed does not
        // stay visible after a refusal.
        EXPECT_EQ(f.getText(), f.convertValueToString(f.getValue())) << c.text;
    }
}

TEST_F(ValueEditTest, ChannelModeShowsOmniAndNumbers)
{
    field.setValueMode(eValueMidiChannel);
    // "OMNI" is stored as channel 0 and shown in lower case, whatever way it was typed.
    ASSERT_TRUE(field.trySetValue("OMNI", 0, nullptr));
    EXPECT_EQ(field.getText(), "omni");
    field.setValue(intValue(1, 16), false, 0, nullptr, true);
    EXPECT_EQ(field.getText(), "16");
    // Converting does not clamp as setValue would, so 17 reaches the text code and has no name
    // there.
    EXPECT_EQ(field.convertValueToString(intValue(1, 17)), "???");
}

TEST_F(ValueEditTest, FloatTextFollowsFormatHideZeroAndTheDefault)
{
    // An empty format and one with two conversions both use the default, which writes the exponent
    // with a capital E. "%5.1f dB" turns 0.25 into 0.2, an exact tie going to the even digit, and
    // pads it with two blanks to a width of 5. Hiding zero wins over the format.
    struct Case {
        const char* format;
        bool hideZero;
        float value;
        const char* text;
    } cases[] = {
        {"%g", false, 0.5f, "0.5"},  {"%g", true, 0.0f, ""},        {"%g", false, 0.0f, "0"},
        {"", false, 0.5f, "0.5"},    {"", false, 0.00001f, "1E-05"}, {"%5.1f dB", false, 0.25f, "  0.2 dB"},
        {"%f %f", false, 0.5f, "0.5"},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        f.setHideZero(c.hideZero);
        f.setValueFormat(c.format);
        f.setValue(Value(c.value), false, 0, nullptr, true);
        EXPECT_EQ(f.getText(), c.text) << c.format << " " << c.value;
    }
}

TEST_F(ValueEditTest, FormatsThatCannotTakeTheValueFallBackToTheModesDefault)
{
    // Widths and precisions count up to 999: "%999.3f" is used and gives 994 blanks before the 5
    // characters of "0.500", while "%1000d" falls back. The limit applies to the "%|...|" spelling
    // too. A "%%" is plain text, so the 99999 after it is no width.
    struct Case {
        eValueMode mode;
        const char* format;
        Value value;
        std::string text;
    } cases[] = {
        {eValueFloat, "%f %f", Value(0.5f), "0.5"},
        {eValueFloat, "%s", Value(0.00001f), "1E-05"},
        {eValueInteger, "%d and %d", intValue(1, 1), "1"},
        {eValueDouble, "%", Value::makeDouble(2.0), "2"},
        // Widths and precisions that would build huge texts or overflow the stack.
        {eValueFloat, "%.99999999f", Value(0.5f), "0.5"},
        {eValueFloat, "%2147483647f", Value(0.5f), "0.5"},
        {eValueInteger, "%1000d", intValue(1, 3), "3"},
        {eValueDouble, "%|.5000f|", Value::makeDouble(0.25), "0.25"},
        // Digits outside the directives are text.
        {eValueFloat, "%%99999 %g", Value(0.5f), "%99999 0.5"},
        {eValueFloat, "%999.3f", Value(0.5f), std::string(994, ' ') + "0.500"},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        f.setValueMode(c.mode);
        // The default range ends at 1 and would clamp the 2 and the 3. The maximum is set after
        // the mode, because a mode switch rewrites the range.
        f.setMaximum(c.mode == eValueInteger ? intValue(1, 10) : c.mode == eValueDouble ? Value::makeDouble(10) : Value(10.0f));
        f.setValueFormat(c.format);
        EXPECT_NO_THROW(f.setValue(c.value, false, 0, nullptr, true)) << c.format;
        EXPECT_EQ(f.getText(), c.text) << c.format;
    }
}

TEST_F(ValueEditTest, AFormatThatFailsLeavesOneTraceLineNamingIt)
{
    FILE* trace = std::tmpfile();
    // Checked before the redirection, so a failure here cannot leave the global trace file
    // changed.
    ASSERT_NE(trace, nullptr);
    FILE* const previousFile = GP::s_fErr;
    const int32_t previousMode = GP::DebugTrace::s_theMode;
    GP::s_fErr = trace;
    GP::DebugTrace::s_theMode = GP::DebugTrace::eModeAll;
    // Setting the format already builds the text again, so the failure is traced here without any
    // setValue. One line is expected, not one per attempt.
    field.setValueFormat("%f %f");
    // The globals are restored before the file is read and checked, as later tests would otherwise
    // trace into a closed file.
    GP::DebugTrace::s_theMode = previousMode;
    GP::s_fErr = previousFile;
    // A stream opened for update needs repositioning between writing and reading, and the text is
    // to be read from its start.
    std::rewind(trace);
    std::string text;
    for (int c = std::fgetc(trace); c != EOF; c = std::fgetc(trace))
        text += char(c);
    std::fclose(trace);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find("\"%f %f\""), std::string::npos) << text;
    EXPECT_EQ(field.getText(), "0");
}

TEST_F(ValueEditTest, FormatSanitiserFitsTheFirstConversionToTheMode)
{
    // Only the first conversion is adapted, as "%lf ms %d" shows. An integer conversion becomes %f
    // in a float mode, with one decimal added when it has a width: "%5d" gives "%5.1f". In integer
    // mode a float conversion turns into %d and loses its precision, but keeps flags and width:
    // "%-4g" gives "%-4d". A second dot is dropped, unknown letters stay, and MIDI mode leaves the
    // format alone.
    struct Case {
        eValueMode mode;
        const char* in;
        const char* out;
    } cases[] = {
        {eValueFloat, "%5d dB", "%5.1f dB"},
        {eValueFloat, "%d", "%f"},
        {eValueInteger, "%.2f", "%d"},
        {eValueFloat, "%s", "%?"},
        {eValueFloat, "%+08.3e Hz", "%+08.3e Hz"},
        {eValueInteger, "%-4g%%", "%-4d%%"},
        {eValueFloat, "%.f", "%."},
        {eValueFloat, "%lf ms %d", "%lf ms %d"},
        {eValueDouble, "gain %x", "gain %f"},
        {eValueFloat, "no conversion", "no conversion"},
        {eValueFloat, "%1.2.3f", "%1.23f"},
        {eValueFloat, "%q", "%q"},
        {eValueMidi, "%s", "%s"},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        f.setValueMode(c.mode);
        f.setValueFormat(c.in);
        EXPECT_EQ(f.getValueFormat(), c.out) << c.in;
    }
}

TEST_F(ValueEditTest, ModeSwitchAdaptsTheRange)
{
    // Limits carry over from float to integer and between float and double; leaving integer mode
    // resets them to 0 to 1. The full float range becomes the full double range and not just the
    // same numbers, and double limits too large for a float stop at FLT_MAX. The MIDI modes set
    // their fixed ranges, and an unknown mode changes nothing.
    struct Case {
        eValueMode from;
        Value min, max;
        eValueMode to;
        Value newMin, newMax;
    } cases[] = {
        {eValueFloat, Value(-1.0f), Value(1.0f), eValueInteger, intValue(1, -1), intValue(1, 1)},
        {eValueFloat, Value(-FLT_MAX), Value(FLT_MAX), eValueDouble, Value::makeDouble(-DBL_MAX), Value::makeDouble(DBL_MAX)},
        {eValueFloat, Value(-2.0f), Value(3.0f), eValueDouble, Value::makeDouble(-2.0), Value::makeDouble(3.0)},
        {eValueDouble, Value::makeDouble(-1e300), Value::makeDouble(1e300), eValueFloat, Value(-FLT_MAX), Value(FLT_MAX)},
        {eValueDouble, Value::makeDouble(-0.5), Value::makeDouble(2.0), eValueFloat, Value(-0.5f), Value(2.0f)},
        {eValueInteger, intValue(1, -5), intValue(1, 5), eValueFloat, Value(0.0f), Value(1.0f)},
        {eValueInteger, intValue(1, -5), intValue(1, 5), eValueDouble, Value::makeDouble(0), Value::makeDouble(1)},
        {eValueFloat, Value(-1.0f), Value(1.0f), eValueMidi, intValue(2, 0), intValue(2, 127)},
        {eValueFloat, Value(-1.0f), Value(1.0f), eValueMidiChannel, intValue(3, 0), intValue(3, 16)},
        {eValueFloat, Value(-1.0f), Value(1.0f), eValueMode(9), Value(-1.0f), Value(1.0f)},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        // The starting mode must come before the limits, since switching to it would overwrite
        // them.
        f.setValueMode(c.from);
        f.setMinimum(c.min);
        f.setMaximum(c.max);
        f.setValueMode(c.to);
        EXPECT_EQ(f.getMinimum(), c.newMin) << c.from << "->" << c.to;
        EXPECT_EQ(f.getMaximum(), c.newMax) << c.from << "->" << c.to;
    }
}

// A ValueEdit record after the Control record, as the toolkit writes it: little-endian.
struct RecordParts {
    Bytes control;  // the Control record
    Bytes panel;    // the TextPanel Item record
};

// Calls the base class writers by qualified name, which bypasses the virtual write and yields just
// their part. The tests then build their expectations from those bytes and depend solely on the
// layout that the value field adds.
RecordParts recordParts(ValueEditControl& field)
{
    WriteStream c;
    EXPECT_TRUE(field.Control::write(c));
    WriteStream p;
    EXPECT_TRUE(field.getPanel().DETAIL::TextPanelItem::write(p));
    return {c.bytes(), p.bytes()};
}

// The length as 32 bits and then the characters, with no terminating zero: "%g" takes 6 bytes.
Bytes str(const std::string& s)
{
    Le le;
    le.u32(uint32_t(s.size()));
    for (char ch : s)
        le.u8(uint8_t(ch));
    return le.b;
}

// Copies the bits, not the number: 1.0f is 0x3F800000 and comes out as 00 00 80 3F.
Bytes f32(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Le().u32(u).b;
}

// Low half first and then the high half, which together make one little-endian number of 8 bytes.
Bytes f64(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return Le().u32(uint32_t(u)).u32(uint32_t(u >> 32)).b;
}

TEST_F(ValueEditTest, WritesVersionFiveWithLimitsByMode)
{
    field.setID(3);
    field.setClickToEdit(true);
    field.setSliderMode(ValueEditControl::eLogarithmic);
    field.setDragSpeed(0.5f);
    field.setDisabledFrame(true);
    field.setValueMode(eValueInteger);
    // A float limit in an integer field: it is kept as it is and converted when written, which is
    // where the -2 below comes from.
    field.setMinimum(Value(-2.5f));
    field.setMaximum(intValue(1, 300));
    field.setValueFormat("%d Hz");
    // Taken after the setters, so that the control's part already holds the id 3.
    const RecordParts parts = recordParts(field);
    WriteStream out;
    ASSERT_TRUE(field.write(out));
    const Bytes expected = Le()
                               .raw(parts.control)
                               .u32(5)
                               .raw(parts.panel)
                               .u8(1)      // click to edit
                               .u8(0)      // hide zero
                               .s32(2)     // slider mode
                               .raw(f32(0.5f))
                               .u8(0)      // keyboard steps
                               .u32(1)     // mode
                               .s32(-2)    // minimum, rounded to even
                               .s32(300)
                               .raw(str("%d Hz"))
                               .u8(1)      // disabled frame
                               .b;
    EXPECT_EQ(out.bytes(), expected);

    ValueEditControl dbl;
    dbl.setValueMode(eValueDouble);
    dbl.setMinimum(Value::makeDouble(-0.1));
    const RecordParts dparts = recordParts(dbl);
    WriteStream dout;
    ASSERT_TRUE(dbl.write(dout));
    // Just the end of the record is compared: mode 4, both limits as 8 byte doubles, the format
    // and the disabled frame. The maximum of 1.0 is the default range carried over from float.
    const Bytes tail = Le().u32(4).raw(f64(-0.1)).raw(f64(1.0)).raw(str("%g")).u8(0).b;
    const Bytes all = dout.bytes();
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(Bytes(all.end() - long(tail.size()), all.end()), tail);
}

TEST_F(ValueEditTest, ReadsEveryVersionAndRejectsZeroAndNewer)
{
    ValueEditControl proto;
    const RecordParts parts = recordParts(proto);
    // The layout of versions 2 and 3: float limits and the format come first, then click to edit,
    // hide zero, slider mode, drag speed and keyboard steps. Version 3 appends the mode. From
    // version 4 the mode stands after the switches, followed by limits of a type that fits it, and
    // version 5 ends with the disabled frame.
    const Bytes v2fields = Le()
                               .raw(f32(10.0f))
                               .raw(f32(20.0f))
                               .raw(str("%.1f"))
                               .u8(1)
                               .u8(1)
                               .s32(0)
                               .raw(f32(0.3f))
                               .u8(1)
                               .b;
    // Version 1 holds nothing but the panel, so the defaults must remain. In the channel case the
    // limits come back as plain integers, because the record stores numbers without their kind.
    // The expected fields of the two failing cases are not compared.
    struct Case {
        const char* name;
        Bytes body;
        bool ok;
        eValueMode mode;
        Value min, max;
        std::string format;
    } cases[] = {
        {"v1", Le().u32(1).raw(parts.panel).b, true, eValueFloat, Value(0.0f), Value(1.0f), "%g"},
        {"v2", Le().u32(2).raw(parts.panel).raw(v2fields).b, true, eValueFloat, Value(10.0f), Value(20.0f), "%.1f"},
        {"v3 midi keeps float limits", Le().u32(3).raw(parts.panel).raw(v2fields).u32(2).b, true, eValueMidi,
         Value(10.0f), Value(20.0f), "%.1f"},
        {"v4 double", Le().u32(4).raw(parts.panel).u8(0).u8(0).s32(1).raw(f32(0.2f)).u8(0).u32(4).raw(f64(-8.0))
                          .raw(f64(8.0)).raw(str("%lG")).b,
         true, eValueDouble, Value::makeDouble(-8.0), Value::makeDouble(8.0), "%lG"},
        {"v5 channel", Le().u32(5).raw(parts.panel).u8(0).u8(0).s32(1).raw(f32(0.2f)).u8(0).u32(3).s32(1).s32(9)
                           .raw(str("")).u8(1).b,
         true, eValueMidiChannel, intValue(1, 1), intValue(1, 9), ""},
        {"v5 truncated", Le().u32(5).raw(parts.panel).u8(0).b, false, eValueFloat, Value(0.0f), Value(1.0f), "%g"},
        {"v0", Le().u32(0).b, false, eValueFloat, Value(0.0f), Value(1.0f), "%g"},
    };
    for (const auto& c : cases) {
        ValueEditControl f;
        // The control's own record comes before the version number, so every body needs it in
        // front.
        ReadStream in(Le().raw(parts.control).raw(c.body).b);
        EXPECT_EQ(f.read(in), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(f.getValueMode(), c.mode) << c.name;
        EXPECT_EQ(f.getMinimum(), c.min) << c.name;
        EXPECT_EQ(f.getMaximum(), c.max) << c.name;
        EXPECT_EQ(f.getValueFormat(), c.format) << c.name;
    }

    // A version 3 record in MIDI mode: the float limits still clamp, read as integers.
    ValueEditControl midi;
    ReadStream in3(Le().raw(parts.control).u32(3).raw(parts.panel).raw(v2fields).u32(2).b);
    ASSERT_TRUE(midi.read(in3));
    EXPECT_TRUE(midi.getClickToEdit());
    EXPECT_TRUE(midi.getHideZero());
    EXPECT_EQ(midi.getSliderMode(), 0);
    midi.setValue(intValue(1, 5), false, 0, nullptr, true);
    // 5 is below the minimum, which is copied with its float kind; 15 lies inside the range and is
    // stored as MIDI. It is 12 + 3, hence D# in octave -1.
    EXPECT_EQ(midi.getValue(), Value(10.0f));
    midi.setValue(intValue(1, 15), false, 0, nullptr, true);
    EXPECT_EQ(midi.getValue(), intValue(2, 15));
    EXPECT_EQ(midi.getText(), "D#-1");

    ValueEditControl newer;
    ReadStream in6(Le().raw(parts.control).u32(6).raw(parts.panel).b);
    // A version that is too new raises an assertion, unlike version 0 and a truncated record, for
    // which read returns false.
    EXPECT_THROW(newer.read(in6), GP::Assertion::exception);
}

TEST_F(ValueEditTest, RegisteredUnderItsClassName)
{
    // Forms create their controls by this name, so the registered name and getClassName have to
    // agree.
    std::unique_ptr<Control> c(Control::createObject("ValueEdit"));
    ASSERT_NE(dynamic_cast<ValueEditControl*>(c.get()), nullptr);
    EXPECT_EQ(c->getClassName(), "ValueEdit");
    EXPECT_TRUE(c->isHighlightable());
}

}  // namespace
}  // namespace ZT::TGK::TEST

namespace ZT::TGK::TEST {
namespace {

// With ZT_TGK_SEED_OUT set, the written form is also stored there (how the form fuzz corpus got
// its seed holding value fields).
TEST_F(ValueEditTest, FormWithAFieldOfEveryModeWritesBackIdentically)
{
    Form form;
    // The last mode is not a known one; its record still has to survive being read and written.
    const eValueMode modes[] = {eValueFloat, eValueInteger, eValueMidi, eValueMidiChannel, eValueDouble, eValueMode(7)};
    const char* formats[] = {"%5.2f dB", "%d%%", "", "", "%.3lf s", "%g"};
    for (uint32_t i = 0; i < 6; ++i) {
        Control* c = Control::createObject("ValueEdit");
        auto* f = dynamic_cast<ValueEditControl*>(c);
        // Also catches a failed createObject, as dynamic_cast turns a null pointer into null.
        // After addControl the form looks after the control, so nothing is deleted here.
        ASSERT_NE(f, nullptr);
        f->setID(i + 1);
        f->setPosition(GP::Rect(0, int32_t(i) * 12, 40, int32_t(i) * 12 + 12));
        f->setValueMode(modes[i]);
        f->setValueFormat(formats[i]);
        // Each switch is on in one field alone, so a reader that mixes two of them up shows a
        // difference.
        f->setHideZero(i == 1);
        f->setKeyboardSteps(i == 2);
        f->setClickToEdit(i == 3);
        f->setDisabledFrame(i == 4);
        f->getPanel().setDrawMode(DETAIL::PanelItem::eColour);
        // The modes convert the 0.5 for themselves: in the MIDI field it is a tie that rounds to 0
        // and reads "C-2", in the double field it becomes "0.500 s".
        f->setValue(Value(0.5f), false, 0, nullptr, true);
        form.addControl(c);
    }
    WriteStream first;
    ASSERT_TRUE(form.write(first));
    Form back;
    ReadStream in(first.bytes());
    ASSERT_TRUE(back.read(in));
    ASSERT_EQ(back.getControls().size(), 6u);
    auto* midi = dynamic_cast<ValueEditControl*>(back.getControl(3));
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->getValueMode(), eValueMidi);
    // The mode switch had set a maximum of the MIDI kind. After reading it is a plain integer, as
    // the kind is not part of the record.
    EXPECT_EQ(midi->getMaximum(), Value::makeInt(eValueInteger, 127));
    EXPECT_TRUE(midi->getKeyboardSteps());
    EXPECT_EQ(midi->getText(), "C-2");
    auto* dbl = dynamic_cast<ValueEditControl*>(back.getControl(5));
    ASSERT_NE(dbl, nullptr);
    EXPECT_EQ(dbl->getMaximum(), Value::makeDouble(1.0));
    EXPECT_EQ(dbl->getText(), "0.500 s");
    WriteStream second;
    ASSERT_TRUE(back.write(second));
    // Equal bytes cover what the checks above do not look at, among it the fields of the other
    // four modes.
    EXPECT_EQ(second.bytes(), first.bytes());

    writeSeedWhenAsked(first.bytes());
}

}  // namespace
}  // namespace ZT::TGK::TEST
