/*
 * Checks the event model from the bottom up: the conversion of a Value to JSON, the accessors of
 * an Event, the helpers that validate and change events already in JSON form, and the reading and
 * writing of JSON files. Event keeps a Value tree with "event" and "properties" at its root, and
 * toJson turns that tree into the form the json helpers work on. The two halves treat a malformed
 * event differently: the Event accessors throw, while the json helpers refuse and leave it as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Event_URET.h"
#include "JsonFile_URET.h"
#include "Json_URET.h"
#include "UretTestSupport.h"

using namespace zt::uret;

// The integer 18446744073709551615 is 2^64 - 1 and fits only the unsigned alternative, so it must
// not pass through a signed or floating type. NaN and the infinities become null because JSON has
// no number for them. The map is filled with b before a and comes out sorted by key.
TEST(UretValue, ConvertsEveryAlternativeToItsJsonForm) {
    ValueMap map{{"b", 2ll}, {"a", std::string("x")}};
    const struct {
        Value value;
        std::string json;
    } cases[] = {
        {Value(), "null"},
        {Value(-5ll), "-5"},
        {Value(18446744073709551615ull), "18446744073709551615"},
        {Value(0.5), "0.5"},
        {Value(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Value(std::numeric_limits<double>::infinity()), "null"},
        {Value(-std::numeric_limits<double>::infinity()), "null"},
        {Value(std::string("t\"e")), "\"t\\\"e\""},
        {Value(ValueArray{1ll, std::string("s"), ValueArray{}}), "[1,\"s\",[]]"},
        {Value(map), "{\"a\":\"x\",\"b\":2}"},
    };
    for (const auto& c : cases) EXPECT_EQ(toJson(c.value).serialize(), c.json);
}

TEST(UretEvent, RootHoldsNameAndPropertiesAndAccessorsRefuseOtherRoots) {
    Event e(makeRootValue("Application start"), true);
    EXPECT_FALSE(e.hasProperty("x"));
    // The index operator creates a property that is missing, as the check before this line shows.
    e["x"] = 3ll;
    EXPECT_TRUE(e.hasProperty("x"));
    EXPECT_EQ(toJson(e.root).serialize(), R"({"event":"Application start","properties":{"x":3}})");
    // The constructor accepts any root; the wrong type is only noticed when an accessor is used.
    Event bad(Value(std::string("not a map")), false);
    EXPECT_THROW(bad.hasProperty("x"), boost::bad_get);
    EXPECT_THROW(bad["x"], boost::bad_get);
    ValueMap root{{"event", std::string("e")}, {"properties", 1ll}};
    Event badProps(root, false);
    EXPECT_THROW(badProps.hasProperty("x"), boost::bad_get);
}

// A valid event is an object with a non-empty string "event" and an object "properties", which may
// be empty. Each further row breaks one of these conditions.
TEST(UretJson, ValidatesEventsInEveryRespect) {
    const struct {
        const char* json;
        bool valid;
    } cases[] = {
        {R"({"event":"e","properties":{}})", true},
        {R"([])", false},
        {R"({"properties":{}})", false},
        {R"({"event":1,"properties":{}})", false},
        {R"({"event":"","properties":{}})", false},
        {R"({"event":"e"})", false},
        {R"({"event":"e","properties":[]})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(json::validateEvent(web::json::value::parse(c.json)), c.valid) << c.json;
}

TEST(UretJson, SetsGetsAndRemovesPropertiesOnlyOfValidEvents) {
    web::json::value e = web::json::value::parse(R"({"event":"e","properties":{"b":1}})");
    EXPECT_TRUE(json::setProperty(e, "a", Value(std::string("x"))));
    // Setting an existing name replaces its value, here 1 by 2, and adds no second entry.
    EXPECT_TRUE(json::setProperty(e, "b", Value(2ll)));
    EXPECT_EQ(e.serialize(), R"({"event":"e","properties":{"a":"x","b":2}})");
    web::json::value out = web::json::value::string("unchanged");
    EXPECT_TRUE(json::getProperty(e, "a", out));
    EXPECT_EQ(out.as_string(), "x");
    out = web::json::value::string("unchanged");
    // Names are case-sensitive, and a failed lookup leaves the out parameter alone.
    EXPECT_FALSE(json::getProperty(e, "A", out));
    EXPECT_EQ(out.as_string(), "unchanged");
    json::removeProperty(e, "a");
    json::removeProperty(e, "missing");
    EXPECT_EQ(e.serialize(), R"({"event":"e","properties":{"b":2}})");

    // Only the empty event name is wrong here. The property "a" exists, so the refusals below come
    // from the validation and not from a failed lookup.
    web::json::value invalid = web::json::value::parse(R"({"event":"","properties":{"a":1}})");
    const std::string before = invalid.serialize();
    EXPECT_FALSE(json::setProperty(invalid, "a", Value(5ll)));
    json::removeProperty(invalid, "a");
    EXPECT_FALSE(json::getProperty(invalid, "a", out));
    EXPECT_EQ(invalid.serialize(), before);
    EXPECT_EQ(json::array({web::json::value::number(1), web::json::value::string("s")}).serialize(), R"([1,"s"])");
}

// The exception type tells the cases apart: bad content is a runtime_error, a missing file or a
// relative path an invalid_argument. The messages are compared in full, so changing a text means
// changing it here.
TEST(UretJsonFile, ReportsMissingFilesBadContentAndRelativePathsWithTheirTexts) {
    std::istringstream bad("{nope");
    try {
        readJson(bad);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "stream: contains invalid data.");
    }
    try {
        readJsonFromFile("/nonexistent/zt/cache.json");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "file: /nonexistent/zt/cache.json does not exist.");
    }
    try {
        writeJsonToFile("relative/cache.json", web::json::value::array());
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "relative/cache.json is not a valid filename.");
    }
}

TEST(UretJsonFile, WritesThroughATemporaryFileAndLeavesNoTemporaryBehind) {
    const auto dir = uret_test::makeTempFolder("zt-uret-json");
    const auto file = dir / "UserData.json";
    writeJsonToFile(file, web::json::value::parse(R"([{"event":"e","properties":{}}])"));
    EXPECT_EQ(uret_test::readText(file), R"([{"event":"e","properties":{}}])");
    EXPECT_EQ(readJsonFromFile(file).serialize(), R"([{"event":"e","properties":{}}])");
    size_t entries = 0;
    // Counts every entry in the new folder: a temporary file left beside UserData.json would make
    // it 2. The cast to void keeps the unused loop variable from raising a warning.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) (void)entry, ++entries;
    EXPECT_EQ(entries, 1u);
    std::filesystem::remove_all(dir);
}
