// MessagePack value storage: exact encodings, map key order, decoding rules and the decoder's
// bounds on untrusted sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "Bytes.h"
#include "MsgpackDecode_DLV.h"
#include "MsgpackStorage_DLV.h"

using msgpackStorage::Array;
using msgpackStorage::Map;
using msgpackStorage::NilType;
using msgpackStorage::Value;
using pxtest::bytes;
using pxtest::hex;

namespace {

// Takes a Value, so the tests can pass a Map straight in and let it convert. The stream's string
// keeps embedded zero bytes, which most multi-byte encodings contain.
std::string encode(const Value& v) {
    std::ostringstream out;
    msgpackStorage::write(out, v);
    return out.str();
}

// Builds the expected bytes of an array whose elements each encode to one byte: with h = 9F, fill
// = 15 and c = C0 the result is 16 bytes, the fixarray header and fifteen nils.
std::string header(const std::string& h, std::size_t fill, char c) {
    return h + std::string(fill, c);
}

struct EncodingCase {
    const char* what;
    Value value;
    std::string expected;
};

TEST(MsgpackStorageTest, EncodesEachKindInItsShortestForm) {
    // The lengths sit on both sides of the limits between string forms: 31 is the last fixstr and
    // 32 the first str 8, 255 the last str 8 and 256 the first str 16, and 65536 is the first
    // length that two bytes cannot hold.
    const std::string s31(31, 'x'), s32(32, 'x'), s255(255, 'x'), s256(256, 'x'), s65536(65536, 'x');
    // Non-negative integers take the unsigned forms, so 128 is CC 80 and not a signed 16-bit
    // value; negative ones take the shortest signed form, so -33 is D0 DF (0xDF = 223, and 223 -
    // 256 = -33). A default Value is bool false and encodes as C2, which keeps it distinct from
    // nil, C0.
    const EncodingCase cases[] = {
        {"false", Value(false), bytes({0xC2})},
        {"true", Value(true), bytes({0xC3})},
        {"default", Value(), bytes({0xC2})},
        {"0", Value(0), bytes({0x00})},
        {"127", Value(127), bytes({0x7F})},
        {"128", Value(128), bytes({0xCC, 0x80})},
        {"255", Value(255), bytes({0xCC, 0xFF})},
        {"256", Value(256), bytes({0xCD, 0x01, 0x00})},
        {"65535", Value(65535), bytes({0xCD, 0xFF, 0xFF})},
        {"65536", Value(65536), bytes({0xCE, 0x00, 0x01, 0x00, 0x00})},
        {"2^32", Value(4294967296LL), bytes({0xCF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00})},
        {"s64 max", Value(std::numeric_limits<long long>::max()),
         bytes({0xCF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"-1", Value(-1), bytes({0xFF})},
        {"-32", Value(-32), bytes({0xE0})},
        {"-33", Value(-33), bytes({0xD0, 0xDF})},
        {"-128", Value(-128), bytes({0xD0, 0x80})},
        {"-129", Value(-129), bytes({0xD1, 0xFF, 0x7F})},
        {"-32769", Value(-32769), bytes({0xD2, 0xFF, 0xFF, 0x7F, 0xFF})},
        {"s64 min", Value(std::numeric_limits<long long>::min()),
         bytes({0xD3, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"1.5", Value(1.5), bytes({0xCB, 0x3F, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"2.0 stays a double", Value(2.0), bytes({0xCB, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})},
        {"empty string", Value(""), bytes({0xA0})},
        {"fixstr 31", Value(s31), bytes({0xBF}) + s31},
        {"str 8", Value(s32), bytes({0xD9, 0x20}) + s32},
        {"str 8 255", Value(s255), bytes({0xD9, 0xFF}) + s255},
        {"str 16", Value(s256), bytes({0xDA, 0x01, 0x00}) + s256},
        {"str 32", Value(s65536), bytes({0xDB, 0x00, 0x01, 0x00, 0x00}) + s65536},
        {"nil", Value(NilType{}), bytes({0xC0})},
        {"fixarray 15", Value(Array(15, Value(NilType{}))), header(bytes({0x9F}), 15, '\xC0')},
        {"array 16", Value(Array(16, Value(NilType{}))), header(bytes({0xDC, 0x00, 0x10}), 16, '\xC0')},
        {"array 32", Value(Array(65536, Value(NilType{}))),
         header(bytes({0xDD, 0x00, 0x01, 0x00, 0x00}), 65536, '\xC0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(encode(c.value)), hex(c.expected)) << c.what;
}

// The header changes form between 15 and 16 entries. A fixmap packs the count into the low four
// bits of its only byte, so 16 no longer fits and the map 16 form takes over.
TEST(MsgpackStorageTest, MapHeadersFollowTheEntryCount) {
    Map fifteen, sixteen;
    for (int i = 0; i < 15; ++i)
        fifteen[Value(i)] = NilType{};
    for (int i = 0; i < 16; ++i)
        sixteen[Value(i)] = NilType{};
    // 0x8F is 0x80 | 15. Only the first byte is compared, since the entries that follow don't
    // depend on the header form.
    EXPECT_EQ(static_cast<uint8_t>(encode(fifteen)[0]), 0x8F);
    // Five bytes cover the three-byte header DE 00 10 and the first entry, key 0 with nil. Key 0
    // comes first because integer keys sort by value.
    EXPECT_EQ(hex(encode(sixteen).substr(0, 5)), hex(bytes({0xDE, 0x00, 0x10, 0x00, 0xC0})));
    EXPECT_EQ(hex(encode(Map{})), hex(bytes({0x80})));
}

TEST(MsgpackStorageTest, WritesMapEntriesInKeyOrderWhateverTheInsertionOrder) {
    Map map;
    map[Value("b")] = 2;
    map[Value("a")] = 1;
    EXPECT_EQ(hex(encode(map)), hex(bytes({0x82, 0xA1, 'a', 0x01, 0xA1, 'b', 0x02})));

    // Keys order by kind first (bool, integer, double, string, nil, array, map), then by value;
    // strings compare as unsigned bytes, so "Z" < "a" < "\xC3\xA9".
    Map mixed;
    // As a signed char 0xC3 is negative, so a signed comparison would place this key before "Z".
    // The expected output has it after "a".
    mixed[Value("\xC3\xA9")] = 0;
    mixed[Value("a")] = 0;
    mixed[Value("Z")] = 0;
    mixed[Value(NilType{})] = 0;
    // 2.5 is smaller than 7 yet has to be written after it, because the kind decides before the
    // value does. An order that compared numbers across kinds would fail here.
    mixed[Value(2.5)] = 0;
    mixed[Value(-3)] = 0;
    mixed[Value(7)] = 0;
    mixed[Value(true)] = 0;
    mixed[Value(false)] = 0;
    // 0x89 announces nine entries. Every value is the single byte 0, so the bytes between the
    // zeros are the keys in their sorted order: C2, C3, FD (-3), 07, the double 2.5, the three
    // strings and C0.
    EXPECT_EQ(hex(encode(mixed)), hex(bytes({0x89, 0xC2, 0, 0xC3, 0, 0xFD, 0, 0x07, 0, 0xCB, 0x40, 0x04, 0, 0, 0, 0, 0, 0,
                                             0, 0xA1, 'Z', 0, 0xA1, 'a', 0, 0xA2, 0xC3, 0xA9, 0, 0xC0, 0})));
}

TEST(MsgpackStorageTest, ReadsBackWhatItWrote) {
    Map inner;
    // 2.0 and -0.0 are here because they are easy to lose: 2.0 would fit an integer form, and -0.0
    // == 0.0 for doubles, so an equality test need not notice a dropped sign. The checks on k[3]
    // and k[4] look at kind and sign directly.
    inner[Value("k")] = Array{Value(1), Value("two"), Value(3.25), Value(2.0), Value(-0.0), Value(NilType{}), Value(false)};
    Map top;
    top[Value("inner")] = inner;
    top[Value("n")] = -70000;
    const std::string encoded = encode(top);
    Value back;
    ASSERT_TRUE(msgpackStorage::read(encoded.data(), encoded.size(), back));
    EXPECT_EQ(back, Value(top));
    // Integral doubles stay doubles.
    const Array& k = std::get<Array>(std::get<Map>(std::get<Map>(back).at(Value("inner"))).at(Value("k")));
    EXPECT_TRUE(std::holds_alternative<double>(k[3]));
    EXPECT_TRUE(std::signbit(std::get<double>(k[4])));
}

// expected counts only when ok is true. The rows that must fail carry a default Value there merely
// to fill the field.
struct DecodeCase {
    const char* what;
    std::string input;
    bool ok;
    Value expected;
};

TEST(MsgpackStorageTest, DecodesByTheMessagePackType) {
    // Float 32 and ext have no kind of their own in Value, so inside an array their slot stays at
    // the default, false, even though CA 3F 80 00 00 is 1.0. An integer above the signed 64-bit
    // maximum is treated differently: it fails the whole read, also when it sits inside a map.
    // Bytes after the first complete object are ignored.
    const DecodeCase cases[] = {
        {"nil", bytes({0xC0}), true, Value(NilType{})},
        {"true", bytes({0xC3}), true, Value(true)},
        {"uint 8", bytes({0xCC, 0xC8}), true, Value(200)},
        {"uint 64 at s64 max", bytes({0xCF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), true,
         Value(std::numeric_limits<long long>::max())},
        {"uint 64 above s64 max", bytes({0xCF, 0x80, 0, 0, 0, 0, 0, 0, 0}), false, Value()},
        {"uint 64 max", bytes({0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), false, Value()},
        {"int 16", bytes({0xD1, 0xFF, 0x7F}), true, Value(-129)},
        {"float 64", bytes({0xCB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}), true, Value(1.5)},
        {"str 8", bytes({0xD9, 0x02, 'h', 'i'}), true, Value("hi")},
        {"bin becomes a string", bytes({0xC4, 0x03, 0x00, 0xFF, 'z'}), true, Value(std::string("\0\xFFz", 3))},
        {"float 32 in an array is bool false", bytes({0x92, 0xCA, 0x3F, 0x80, 0, 0, 0x01}), true,
         Value(Array{Value(false), Value(1)})},
        {"ext in an array is bool false", bytes({0x91, 0xD4, 0x01, 0x05}), true, Value(Array{Value(false)})},
        {"two objects: the first", bytes({0x01, 0x02}), true, Value(1)},
        {"truncated str", bytes({0xA5, 'a', 'b'}), false, Value()},
        {"truncated map", bytes({0x82, 0xA1, 'a', 0x01}), false, Value()},
        {"never-used byte", bytes({0xC1}), false, Value()},
        {"empty buffer", std::string(), false, Value()},
        {"uint 64 too big inside a map", bytes({0x81, 0xA1, 'x', 0xCF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         false, Value()},
    };
    for (const auto& c : cases) {
        // A fresh target for each row, so that a result left by an earlier row cannot make a later
        // one pass.
        Value out;
        EXPECT_EQ(msgpackStorage::read(c.input.data(), c.input.size(), out), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.what;
        }
    }
}

TEST(MsgpackStorageTest, RepeatedKeyDecodesIntoTheSlotOfItsFirstOccurrence) {
    Map out;
    // 0x82 announces two entries and both have the key "a". The map ends up with one slot, holding
    // the value that was converted last.
    const std::string twice = bytes({0x82, 0xA1, 'a', 0x01, 0xA1, 'a', 0x02});
    ASSERT_TRUE(msgpackStorage::read(twice.data(), twice.size(), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.at(Value("a")), Value(2));

    // A later float 32 is not converted, so the slot keeps the first value.
    const std::string laterFloat = bytes({0x82, 0xA1, 'a', 0x01, 0xA1, 'a', 0xCA, 0x3F, 0x80, 0, 0});
    // out still holds 2 from the read above. Getting 1 shows that the slot was filled by this
    // buffer's first entry, and that it was neither left over from the earlier read nor reset to
    // the default false by the float.
    ASSERT_TRUE(msgpackStorage::read(laterFloat.data(), laterFloat.size(), out));
    EXPECT_EQ(out.at(Value("a")), Value(1));
}

TEST(MsgpackStorageTest, Float32ValueReadsAsBoolFalseAndIsNoNumber) {
    const std::string data = bytes({0x81, 0xA1, 'f', 0xCA, 0x3F, 0x80, 0, 0});
    Map map;
    ASSERT_TRUE(msgpackStorage::read(data.data(), data.size(), map));
    // Starts as true so that the false checked below can only have been written by getKeyValue.
    bool b = true;
    EXPECT_TRUE(msgpackStorage::getKeyValue(map, "f", b));
    EXPECT_FALSE(b);
    long long i = 0;
    EXPECT_FALSE(msgpackStorage::getKeyValue(map, "f", i));
    EXPECT_FALSE(std::holds_alternative<double>(map.at(Value("f"))));
}

TEST(MsgpackStorageTest, ReadingAMapLeavesTheTargetAloneUnlessTheDataIsAMap) {
    Map map;
    map[Value("keep")] = 1;
    // Two different failures: the first buffer is a complete array, valid but of the wrong kind,
    // and the second is a map that ends inside its first key. Both must return false before the
    // caller's map is touched.
    const std::string array = bytes({0x91, 0x01});
    const std::string broken = bytes({0x81, 0xA1});
    EXPECT_FALSE(msgpackStorage::read(array.data(), array.size(), map));
    EXPECT_FALSE(msgpackStorage::read(broken.data(), broken.size(), map));
    EXPECT_TRUE(msgpackStorage::hasKey(map, "keep"));
    EXPECT_EQ(map.size(), 1u);
}

TEST(MsgpackStorageTest, KeyAccessorsNeverConvertBetweenKinds) {
    Map map;
    msgpackStorage::setKeyValue(map, "s", std::string("5"));
    map[Value("i")] = 1;
    map[Value("b")] = true;
    map[Value(7)] = Value("not a string key");
    // The three targets start with recognisable values, so a getter that returns false but still
    // writes would show up in the checks on i and s.
    long long i = -1;
    bool b = false;
    std::string s = "unchanged";
    EXPECT_FALSE(msgpackStorage::getKeyValue(map, "s", i));
    EXPECT_FALSE(msgpackStorage::getKeyValue(map, "i", b));
    EXPECT_FALSE(msgpackStorage::getKeyValue(map, "b", i));
    EXPECT_FALSE(msgpackStorage::getKeyValue(map, "missing", s));
    EXPECT_EQ(i, -1);
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(msgpackStorage::getKeyValue(map, "i", i));
    EXPECT_EQ(i, 1);
    EXPECT_TRUE(msgpackStorage::getKeyValue(map, "s", s));
    EXPECT_EQ(s, "5");
    // The map does have an entry under the integer 7. hasKey looks for a string key, and the two
    // kinds don't match even when their text would.
    EXPECT_FALSE(msgpackStorage::hasKey(map, "7"));

    // "s" held a string until now. Setting it again replaces the value together with its kind, and
    // a vector of strings becomes an Array of string values; the nested vector below becomes an
    // Array of Arrays.
    msgpackStorage::setKeyValue(map, "s", std::vector<std::string>{"x", "y"});
    EXPECT_EQ(map.at(Value("s")), Value(Array{Value("x"), Value("y")}));
    msgpackStorage::setKeyValue(map, "t", std::vector<std::vector<std::string>>{{"Dynamics", "Gate"}});
    EXPECT_EQ(map.at(Value("t")), Value(Array{Value(Array{Value("Dynamics"), Value("Gate")})}));
}

TEST(MsgpackStorageTest, RefusesSizesTheDataCannotHoldWithoutReservingForThem) {
    // Each element needs at least one byte and each map entry two, so the bytes left in the buffer
    // bound any honest count. The last row shows that the count need not be huge: five elements
    // announced with two present is refused as well. Only the refusal is checked here, not the
    // memory used.
    const std::string cases[] = {
        bytes({0xDD, 0xFF, 0xFF, 0xFF, 0xFF}),        // array 32 of 4294967295 elements
        bytes({0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),  // map 32 of 4294967295 entries
        bytes({0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),   // str 32
        bytes({0xC6, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}),   // bin 32
        bytes({0xC9, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),  // ext 32
        bytes({0xDC, 0x00, 0x05, 0x01, 0x02}),        // array 16 of 5, two present
    };
    for (const auto& c : cases) {
        Value out;
        EXPECT_FALSE(msgpackStorage::read(c.data(), c.size(), out)) << hex(c);
    }
}

// Every kind inside an array, each filling exactly the bytes it announces: the header walk that
// runs before decoding sizes each one as the decoder does. One byte less refuses the whole.
TEST(MsgpackStorageTest, AcceptsEveryKindThatFillsExactlyTheBytesItAnnounces) {
    // Many rows use a longer header than their content needs, such as DB with a length of 2,
    // because a reader has to accept more than the shortest form. In the ext rows the length
    // leaves out the type byte: C7 02 09 'x' 'y' has length 2, type 9 and two data bytes, five
    // bytes in total.
    const std::string elements[] = {
        bytes({0x7F}), bytes({0xE0}), bytes({0xC0}), bytes({0xC2}), bytes({0xC3}),
        bytes({0xCC, 1}), bytes({0xCD, 1, 2}), bytes({0xCE, 1, 2, 3, 4}), bytes({0xCF, 0, 1, 2, 3, 4, 5, 6, 7}),
        bytes({0xD0, 1}), bytes({0xD1, 1, 2}), bytes({0xD2, 1, 2, 3, 4}), bytes({0xD3, 1, 2, 3, 4, 5, 6, 7, 8}),
        bytes({0xCA, 1, 2, 3, 4}), bytes({0xCB, 1, 2, 3, 4, 5, 6, 7, 8}),
        bytes({0xA2, 'a', 'b'}), bytes({0xD9, 2, 'a', 'b'}), bytes({0xDA, 0, 2, 'a', 'b'}),
        bytes({0xDB, 0, 0, 0, 2, 'a', 'b'}), bytes({0xC4, 1, 'x'}), bytes({0xC5, 0, 1, 'x'}),
        bytes({0xC6, 0, 0, 0, 1, 'x'}), bytes({0xC7, 2, 9, 'x', 'y'}), bytes({0xC8, 0, 1, 9, 'x'}),
        bytes({0xC9, 0, 0, 0, 1, 9, 'x'}), bytes({0xD4, 9, 1}), bytes({0xD5, 9, 1, 2}),
        bytes({0xD6, 9, 1, 2, 3, 4}), bytes({0xD7, 9, 1, 2, 3, 4, 5, 6, 7, 8}),
        bytes({0xD8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
        bytes({0x92, 0x91, 0x01, 0x80}), bytes({0xDC, 0, 1, 0x01}), bytes({0xDD, 0, 0, 0, 1, 0x01}),
        bytes({0x81, 0xA1, 'k', 0x01}), bytes({0xDE, 0, 1, 0x01, 0x02}), bytes({0xDF, 0, 0, 0, 1, 0x01, 0x02}),
    };
    for (const auto& e : elements) {
        // The trailing 5 acts as a marker. If e were sized one byte too short or too long, the
        // second element would start in the wrong place and would not read as 5.
        const std::string whole = bytes({0x92}) + e + bytes({0x05});  // [e, 5]
        Value out;
        ASSERT_TRUE(msgpackStorage::read(whole.data(), whole.size(), out)) << hex(whole);
        // Checked before std::get, which throws when the variant holds another kind.
        ASSERT_EQ(out.index(), Value::eArray);
        EXPECT_EQ(std::get<Array>(out).at(1), Value(5LL)) << hex(whole);
        // The cut removes the trailing 5, so e itself is still complete and it is the outer array,
        // announcing two elements, that comes up short.
        EXPECT_FALSE(msgpackStorage::read(whole.data(), whole.size() - 1, out)) << hex(whole) << " cut by one";
        // The walk alone already tells the cut buffer from the whole one.
        EXPECT_TRUE(msgpackStorage::DETAIL::countsBackedByData(whole.data(), whole.size())) << hex(whole);
        EXPECT_FALSE(msgpackStorage::DETAIL::countsBackedByData(whole.data(), whole.size() - 1)) << hex(whole);
    }
}

TEST(MsgpackStorageTest, RefusesNestingBeyondTheDepthLimit) {
    const std::string shallow = std::string(32, '\x91') + '\x01';
    Value out;
    EXPECT_TRUE(msgpackStorage::read(shallow.data(), shallow.size(), out));
    // Each 0x91 is followed by the one element it announces, so no count is unmet and the depth is
    // the only reason to refuse. The limit's exact value is not pinned here: 32 levels must pass,
    // and the test with 60-deep map keys needs 61.
    const std::string deep = std::string(100000, '\x91') + '\x01';
    EXPECT_FALSE(msgpackStorage::read(deep.data(), deep.size(), out));
}

}  // namespace

namespace {

// Wraps the number in depth arrays of one element each, from the inside out: nested(2, 7) is
// [[7]]. Two results of equal depth differ only at the very bottom, so comparing them has to walk
// every level.
Value nested(int depth, long long innermost) {
    Value v(innermost);
    for (int i = 0; i < depth; ++i)
        v = Array{v};
    return v;
}

// A container's operator< may ask a < b and then b < a for each pair of elements. With one element
// per level that doubles the work at each level, 4 comparisons for two levels and 2^60 for sixty.
// A three-way compare gets its answer from a single descent.
TEST(MsgpackStorageTest, OrdersDeeplyNestedKeysInOnePass) {
    // Comparing nested containers with their own operator< would take 2^60 steps here.
    EXPECT_TRUE(nested(60, 1) < nested(60, 2));
    EXPECT_FALSE(nested(60, 2) < nested(60, 1));
    EXPECT_EQ(msgpackStorage::compare(nested(60, 2), nested(60, 2)), 0);
    // A map of two entries whose keys are 60-deep arrays ending in 1 and 2, each with a nil value.
    // Inserting the second key compares it with the first, so decoding also depends on the
    // single-pass comparison.
    const std::string data = bytes({0x82}) + std::string(60, '\x91') + '\x01' + '\xC0' + std::string(60, '\x91') +
                             '\x02' + '\xC0';
    Map map;
    ASSERT_TRUE(msgpackStorage::read(data.data(), data.size(), map));
    EXPECT_EQ(map.size(), 2u);
}

// With the built-in <, NaN is neither less nor greater than any number and would count as
// equivalent to all of them, which breaks the ordering a sorted map requires. The test wants NaN
// equal to itself and placed after the other doubles.
TEST(MsgpackStorageTest, NanKeysHaveAPlaceInTheOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Map map;
    map[Value(nan)] = 1;
    map[Value(1.0)] = 2;
    map[Value(nan)] = 3;  // the same key
    // Inserted after NaN is already in the map, so the search for its place has to compare against
    // NaN and still put the smallest number first.
    map[Value(-1e300)] = 4;
    ASSERT_EQ(map.size(), 3u);
    EXPECT_TRUE(std::isnan(std::get<double>(std::prev(map.end())->first)));
    EXPECT_EQ(std::prev(map.end())->second, Value(3));
}

}  // namespace
