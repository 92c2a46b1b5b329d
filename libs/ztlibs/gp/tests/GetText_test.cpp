/*
 * Builds message catalogues byte by byte in memory and checks how the loader reads them, how a
 * domain caches texts and how a language is chosen. A catalogue goes from makeMo through a
 * ReadStream into a GetTextLoader, and textOf asks for single texts. An id without a translation
 * comes back as itself, so a failed lookup shows as the id and not as an error. The chosen
 * language is static state shared by all loaders, so tests that depend on it or change it clear
 * it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Bundle_LINUX.h"
#include "FilesTestSupport.h"
#include "GetTextDomain_GP.h"
#include "PreferencesTestSupport.h"

using namespace ZT::GP;
using files_test::Bytes;
using files_test::ReadStream;

namespace {

struct Entry {
    std::string id;
    std::string text;
};

// Overwrites four bytes that must already exist. Big order shifts by 24, 16, 8, 0 and little order
// by 0, 8, 16, 24, so 0x950412de starts with 0x95 or 0xde.
void put32(Bytes& b, std::size_t at, uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i));
}

// A GNU MO catalogue: header, id table, translation table, then the NUL-terminated strings.
Bytes makeMo(const std::vector<Entry>& entries, bool big, uint32_t revision = 0) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    // The header is seven 32-bit fields, 28 bytes, and a table row is a length and an offset, 8
    // bytes. For four entries the ids start at 28, the translations at 28 + 32 = 60 and the
    // strings at 92.
    const uint32_t o = 28, t = o + 8 * n;
    // Zero-filled, so the two header fields that are not set below announce no hash table.
    Bytes b(t + 8 * n, 0);
    put32(b, 0, 0x950412de, big);
    put32(b, 4, revision, big);
    put32(b, 8, n, big);
    put32(b, 12, o, big);
    put32(b, 16, t, big);
    // Returns the offset the string had before it was appended. The NUL is stored but not counted
    // in the length field.
    auto addString = [&b](const std::string& s) {
        const uint32_t at = static_cast<uint32_t>(b.size());
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return at;
    };
    for (uint32_t i = 0; i < n; ++i) {
        put32(b, o + 8 * i, static_cast<uint32_t>(entries[i].id.size()), big);
        put32(b, o + 8 * i + 4, addString(entries[i].id), big);
        put32(b, t + 8 * i, static_cast<uint32_t>(entries[i].text.size()), big);
        put32(b, t + 8 * i + 4, addString(entries[i].text), big);
    }
    return b;
}

// The explicit lengths keep the embedded NUL that separates singular and plural: 4 + 1 + 5 = 10
// and 5 + 1 + 7 = 13. A plain literal would end at the first NUL.
const std::vector<Entry> kGerman = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Cancel", "Abbrechen"},
    {std::string("File\0Files", 10), std::string("Datei\0Dateien", 13)},
    {"Cancel", "Abbruch"},  // a later equal id replaces the earlier translation
};

// The stream and its bytes are gone on return, so the texts read from the loader later have to be
// held by the loader itself.
GetTextLoader load(const Bytes& mo) {
    GetTextLoader loader;
    ReadStream stream(mo);
    loader.loadDomain(stream);
    return loader;
}

std::string textOf(const GetTextLoader& l, const char* id) {
    const auto r = l.getLoadedText(id);
    // The loader answers with a pointer and a length, and both are used, so the text does not rely
    // on a closing NUL.
    return std::string(r.first, r.second);
}

}  // namespace

TEST(MessageCatalogue, ReadsBothByteOrdersAndPluralEntries) {
    for (bool big : {false, true}) {
        const Bytes mo = makeMo(kGerman, big);
        // Checks the helper itself: the two catalogues really differ in byte order. The ReadStream
        // is little-endian in both rounds, so the loader has to recognise the order from the data.
        EXPECT_EQ(mo[0], big ? 0x95 : 0xde);
        const GetTextLoader l = load(mo);
        // Four entries, less the header entry and less the repeated "Cancel", leave 2.
        EXPECT_EQ(l.size(), 2u) << big;
        EXPECT_EQ(textOf(l, "Cancel"), "Abbruch");
        EXPECT_EQ(textOf(l, "File"), "Datei");  // found under the singular, first form
        EXPECT_EQ(textOf(l, "Files"), "Files");
        EXPECT_EQ(textOf(l, "Untranslated"), "Untranslated");
        EXPECT_EQ(textOf(l, ""), "");  // the header entry is not a translation
    }
}

TEST(MessageCatalogue, RefusesWrongMagicRevisionAndOffsetsPastTheEnd) {
    // Refusals are reported on stderr. The capture collects them until the messages are checked at
    // the end.
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(makeMo(kGerman, false, 1)).size(), 0u);
    Bytes wrongMagic = makeMo(kGerman, false);
    wrongMagic[0] ^= 1;
    EXPECT_EQ(load(wrongMagic).size(), 0u);
    // 20 bytes are fewer than the 28 of the header.
    EXPECT_EQ(load(Bytes(20, 0)).size(), 0u);

    // A table that reaches past the end refuses the whole catalogue.
    Bytes tableOut = makeMo(kGerman, false);
    // The translation table needs 4 * 8 = 32 bytes, but only 8 are left from its new offset.
    put32(tableOut, 16, static_cast<uint32_t>(tableOut.size() - 8), false);
    EXPECT_EQ(load(tableOut).size(), 0u);
    Bytes hugeCount = makeMo(kGerman, false);
    // 0x20000000 rows of 8 bytes make 2^32, which is 0 in 32 bits. The size check has to be done
    // in a wider type, or this table would seem to fit.
    put32(hugeCount, 8, 0x20000000, false);
    EXPECT_EQ(load(hugeCount).size(), 0u);

    // A string that reaches past the end skips its entry only; so does a truncated file.
    Bytes stringOut = makeMo(kGerman, false);
    put32(stringOut, 28 + 8 * 3 + 8 * 1, 0xFFFFFFF0u, false);  // length of translation 1
    const GetTextLoader partial = load(stringOut);
    EXPECT_EQ(textOf(partial, "Cancel"), "Abbruch");
    EXPECT_EQ(textOf(partial, "File"), "Datei");
    Bytes truncated = makeMo(kGerman, false);
    // The last string, "Abbruch" with its NUL, takes 8 bytes, so cutting 10 also damages the
    // second "Cancel" id. That entry is skipped and the earlier "Abbrechen" is no longer replaced.
    truncated.resize(truncated.size() - 10);
    EXPECT_EQ(textOf(load(truncated), "File"), "Datei");
    EXPECT_EQ(textOf(load(truncated), "Cancel"), "Abbrechen");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("ZT.GP.GetText: message catalogue tables reach past its end"), std::string::npos);
    EXPECT_NE(err.find("entries reach past its end"), std::string::npos);
}

TEST(TextDomain, CachesByKeyAndAnswersIdsWithoutTranslation) {
    std::memset(GetTextLoader::s_Locale, 0, sizeof GetTextLoader::s_Locale);  // no language chosen yet
    GetTextDomain<char const*, std::string> domain("lib");
    ReadStream stream(makeMo(kGerman, true));
    domain.loader().loadDomain(stream);
    // Two named arrays have different addresses, whereas equal literals might be merged into one.
    // This domain is keyed by the pointer, so the address decides and not the text.
    static const char a[] = "Cancel";
    static const char b[] = "Cancel";
    const std::string& first = domain.get(a);
    EXPECT_EQ(first, "Abbruch");
    EXPECT_EQ(&domain.get(a), &first);  // served from the cache
    EXPECT_NE(&domain.get(b), &first);  // another address is another entry
    // first is still read after another entry was added, so references handed out by get must
    // survive growth of the cache.
    EXPECT_EQ(domain.get(b), first);
    EXPECT_EQ(domain.get("OK"), "OK");

    GetTextDomain<std::string, std::string> byText("resources");
    // With a string key equal texts share one entry, even when the keys are separate temporary
    // objects.
    EXPECT_EQ(&byText.get(std::string("Gain")), &byText.get("Gain"));
    EXPECT_EQ(byText.get("Gain"), "Gain");
}

TEST(TextLanguage, MapsNamesByTheirFirstTwoCharacters) {
    // Case is ignored, and some languages have two spellings ("ja" and "jp", "es" and "sp"). A
    // name that is too short or not known gives ENG.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE", "DEU"}, {"Deutsch", "DEU"}, {"DE", "DEU"}, {"Japanese", "JPN"}, {"jp", "JPN"}, {"ja_JP.UTF-8", "JPN"},
        {"sp", "SPA"},    {"es", "SPA"},      {"fr_CA", "FRA"}, {"it", "ITA"},    {"x", "ENG"},  {"", "ENG"},
        {"pt_BR", "ENG"}, {"ENG", "ENG"},
    };
    for (const auto& [name, code] : cases) EXPECT_STREQ(GetTextLoader::mapLanguage(name), code) << name;
}

TEST(TextLanguage, ChoosesTheBundleLocalisationThatBestMatchesThePreferredLanguages) {
    files_test::TempFolder temp;
    std::ofstream(temp / "module.so") << "";
    // The folders are empty: a localisation counts as offered by its folder alone, without a
    // catalogue in it.
    for (const char* l : {"ENG", "DEU", "FRA"}) std::filesystem::create_directories(temp / "Resources" / (std::string(l) + ".lproj"));
    ZT::MACOS::Bundle* bundle = ZT::MACOS::Bundle::createForModulePath((temp / "module.so").string());
    ASSERT_NE(bundle, nullptr);
    prefs_test::EnvOverride env;

    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // LANGUAGE is a colon-separated list tried in order and goes before LC_ALL, which goes before
    // LANG.
    const Case cases[] = {
        {"", "", "de_DE.UTF-8", "DEU"},
        {"it:fr", "", "de_DE.UTF-8", "FRA"},  // Italian is not offered; French is
        {"", "fr_FR.UTF-8", "de_DE.UTF-8", "FRA"},
        {"", "C", "ja_JP.UTF-8", "ENG"},      // Japanese not offered: the English one
        {"", "", "", "ENG"},
    };
    for (const Case& c : cases) {
        // All four variables are set in every round, so neither the previous case nor the
        // environment of the test run can influence the choice.
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", "");
        env.set("LANG", c.lang);
        GetTextLoader::initLocale(nullptr, bundle);
        EXPECT_STREQ(GetTextLoader::getLocale(), c.expected) << c.language << "|" << c.lcAll << "|" << c.lang;
    }
    // A given code wins; without a bundle a null code leaves no language.
    GetTextLoader::initLocale("Japanese", bundle);
    EXPECT_STREQ(GetTextLoader::getLocale(), "JPN");
    // An empty code is still a given code and maps to ENG. Only null means that none was given.
    GetTextLoader::initLocale("", nullptr);
    EXPECT_STREQ(GetTextLoader::getLocale(), "ENG");
    GetTextLoader::initLocale(nullptr, nullptr);
    EXPECT_EQ(GetTextLoader::getLocale(), nullptr);

    // The catalogue of the chosen language comes from <code>.lproj/<domain>.mo.
    const Bytes mo = makeMo(kGerman, false);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // loader opens it.
    std::ofstream(temp / "Resources" / "DEU.lproj" / "lib.mo", std::ios::binary)
        .write(reinterpret_cast<const char*>(mo.data()), static_cast<std::streamsize>(mo.size()));
    GetTextLoader german;
    german.loadLocaleDomain("lib", "DEU", bundle);
    EXPECT_EQ(textOf(german, "Cancel"), "Abbruch");
    GetTextLoader french;
    french.loadLocaleDomain("lib", "FRA", bundle);
    // FRA.lproj exists but holds no lib.mo, which leaves the loader empty and does not fall back
    // to another language.
    EXPECT_EQ(french.size(), 0u);
    bundle->release();
    std::memset(GetTextLoader::s_Locale, 0, sizeof GetTextLoader::s_Locale);
}
