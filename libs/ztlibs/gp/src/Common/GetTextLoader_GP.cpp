/*
 * Chooses the language of the process and loads message catalogues for it. initLocale stores a
 * three-letter code in s_Locale, taken from the caller or from matching the user's languages
 * against the bundle's folders. loadLocaleDomain uses such a code as the folder name, opens the
 * catalogue found there and hands it to loadDomain, which checks the header and tables and fills
 * m_texts. getLoadedText then answers from that map and falls back to the id, so a catalogue that
 * could not be loaded leaves the texts untranslated.
 */
#include "GetTextLoader_GP.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "CurrentDSOHandle_GP.h"
#include "DebugTrace_GP.h"
#include "FileStorage_GP.h"
#include "Stream_GP.h"

namespace ZT::GP {

namespace {

constexpr uint32_t kMagic = 0x950412de;
// The same four bytes in reverse order: what a little-endian read yields when the catalogue was
// written big-endian.
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kMaxPath = 4095;

void report(const std::string& text) {
    DebugTrace::printLine("+ZT.GP.GetText", text);
}

void setLocale(const char* code) {
    // strncpy does not terminate a text that fills its limit, so the last byte is set by hand; at
    // most 15 characters are kept.
    std::strncpy(GetTextLoader::s_Locale, code, sizeof GetTextLoader::s_Locale - 1);
    GetTextLoader::s_Locale[sizeof GetTextLoader::s_Locale - 1] = '\0';
}

// The localisations a bundle offers: the names of its Resources/<name>.lproj folders, sorted.
std::vector<std::string> bundleLocalizations(const MACOS::Bundle& bundle) {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms make a missing or unreadable folder end the loop with no names instead
    // of throwing.
    for (std::filesystem::directory_iterator it(bundle.resourcesPath(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p.extension() == ".lproj" && it->is_directory(ec)) names.push_back(p.stem().string());
    }
    // Directory order is unspecified; sorting makes the choice of the first match repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Needed because mapLanguage answers "ENG" for languages it does not know. With the preferences
// "nl", "fr", the first would otherwise select English; this test skips it and French gets its
// turn. The list has to match the pairs in mapLanguage, plus "en".
bool isKnownLanguage(const std::string& name) {
    if (name.size() < 2) return false;
    const std::string two{static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))),
                          static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])))};
    for (const char* l : {"en", "ja", "jp", "fr", "de", "it", "es", "sp"})
        if (two == l) return true;
    return false;
}

// The first localisation that serves one of the preferred languages, in the user's order;
// else the English one, else the first.
std::string pickLocalization(const std::vector<std::string>& available, const std::vector<std::string>& preferred) {
    for (const std::string& p : preferred) {
        if (!isKnownLanguage(p)) continue;
        for (const std::string& a : available)
            if (std::strcmp(GetTextLoader::mapLanguage(a), GetTextLoader::mapLanguage(p)) == 0) return a;
    }
    for (const std::string& a : available)
        if (std::strcmp(GetTextLoader::mapLanguage(a), "ENG") == 0) return a;
    return available.empty() ? std::string() : available.front();
}

}  // namespace

// Only two letters count, in either case: "fr_FR.UTF-8" gives "FRA". The pairs "jp" and "sp" let
// the codes "JPN" and "SPA" map to themselves, so a code can be passed in again.
const char* GetTextLoader::mapLanguage(const std::string& name) {
    if (name.size() < 2) return "ENG";
    const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    const char b = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    if ((a == 'j' && b == 'a') || (a == 'j' && b == 'p')) return "JPN";
    if (a == 'f' && b == 'r') return "FRA";
    if (a == 'd' && b == 'e') return "DEU";
    if (a == 'i' && b == 't') return "ITA";
    if ((a == 'e' && b == 's') || (a == 's' && b == 'p')) return "SPA";
    return "ENG";
}

std::vector<std::string> GetTextLoader::preferredLanguages() {
    std::vector<std::string> out;
    auto add = [&out](const std::string& s) {
        // Drops empty entries and the neutral locales, including forms such as "C.UTF-8", since
        // they name no language.
        if (!s.empty() && s != "C" && s != "POSIX" && s.rfind("C.", 0) != 0) out.push_back(s);
    };
    if (const char* list = std::getenv("LANGUAGE")) {
        const std::string l(list);
        // For "de:fr" (size 5) the pieces start at 0 and 3; start then becomes 6 and the loop
        // ends. An empty piece between two colons is dropped by add.
        for (std::size_t start = 0; start <= l.size();) {
            std::size_t end = l.find(':', start);
            if (end == std::string::npos) end = l.size();
            add(l.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name)) add(v);
    return out;
}

void GetTextLoader::initLocale(const char* locale) {
    MACOS::Bundle* bundle = resolveCurrentDSOHandle();
    initLocale(locale, bundle);
    if (bundle) bundle->release();
}

void GetTextLoader::initLocale(const char* locale, const MACOS::Bundle* bundle) {
    if (!bundle) {
        // Without a bundle an empty string counts as a given name and maps to "ENG"; only null
        // sets the marker. With a bundle, both null and empty start the search below.
        if (locale) setLocale(mapLanguage(locale));
        else {
            // The marker's first byte is 1, which no code starts with. GetTextDomain loads only
            // when that byte is at least 2, which rules out both the marker and the empty initial
            // state.
            s_Locale[0] = 1;
            s_Locale[1] = 0;
        }
        return;
    }
    if (locale && locale[0]) {
        setLocale(mapLanguage(locale));
        return;
    }
    const std::string chosen = pickLocalization(bundleLocalizations(*bundle), preferredLanguages());
    setLocale(chosen.empty() ? "ENG" : mapLanguage(chosen));
}

const char* GetTextLoader::getLocale() {
    if (s_Locale[0] == 1 && s_Locale[1] == 0) return nullptr;
    return s_Locale;
}

void GetTextLoader::loadLocaleDomain(const char* domain, const char* code) {
    MACOS::Bundle* bundle = resolveCurrentDSOHandle();
    if (bundle) {
        loadLocaleDomain(domain, code, bundle);
        bundle->release();
    }
}

void GetTextLoader::loadLocaleDomain(const char* domain, const char* code, const MACOS::Bundle* bundle) {
    if (!domain || !bundle) return;
    const std::string folder = code ? std::string(code) + ".lproj" : std::string();
    const std::string path = bundle->findResource(domain, "mo", folder);
    if (path.empty() || path.size() > kMaxPath) return;
    FileStorage storage;
    if (!storage.open(std::filesystem::path(path), IStorage::eRead, IStorage::eNoLock)) return;
    Stream stream(&storage);
    loadDomain(stream);
    storage.close();
}

void GetTextLoader::loadDomain(Stream& stream) {
    IStorage* storage = stream.getStorage();
    if (!storage) return;
    // The length is measured by seeking to the end. Every offset in the data is later checked
    // against it.
    storage->seek64(0, IStorage::eSeekEnd);
    const int64_t end = storage->getPos64();
    storage->seek64(0, IStorage::eSeekStart);
    // 28 bytes are the seven 32-bit words of an MO header; the first five are read below.
    if (end < 28 || storage->getState() == IStorage::eError) {
        report("message catalogue shorter than its header; ignored");
        return;
    }
    const uint64_t size = static_cast<uint64_t>(end);

    // The magic is read as little-endian first; its swapped value shows that all following numbers
    // need the other order.
    stream.setByteOrder(Endian::eLittleEndian);
    const uint32_t magic = stream.readU32();
    if (magic == kMagicSwapped) stream.setByteOrder(Endian::eBigEndian);
    else if (magic != kMagic) {
        report("not a message catalogue; ignored");
        return;
    }
    if (stream.readU32() != 0) {
        report("message catalogue of an unknown revision; ignored");
        return;
    }
    const uint64_t n = stream.readU32();
    uint64_t o = stream.readU32();
    uint64_t t = stream.readU32();
    if (n == 0) return;
    // Each table takes 8 bytes per entry. With size 100 and a table at 28, (100 - 28) / 8 = 9
    // entries fit, so n = 10 is refused. The offsets are compared first because the unsigned
    // subtraction would wrap.
    if (o > size || t > size || n > (size - o) / 8 || n > (size - t) / 8) {
        report("message catalogue tables reach past its end; ignored");
        return;
    }

    // Reads one length and offset pair, then the text it points to. It seeks on the storage but
    // reads the numbers through the stream, so both must share one position. False means that the
    // text lies outside the data or came up short.
    auto readText = [&](uint64_t tableEntry, std::string& out) {
        storage->seek64(static_cast<int64_t>(tableEntry), IStorage::eSeekStart);
        const uint64_t length = stream.readU32();
        const uint64_t offset = stream.readU32();
        if (offset > size || length > size - offset) return false;
        out.assign(static_cast<std::size_t>(length), '\0');
        storage->seek64(static_cast<int64_t>(offset), IStorage::eSeekStart);
        return length == 0 || storage->read(out.data(), out.size()) == out.size();
    };

    bool skipped = false;
    std::string id;
    std::string text;
    // Entry i of one table belongs to entry i of the other. Both offsets advance in the loop
    // header, so a skipped entry does not put them out of step.
    for (uint64_t i = 0; i < n; ++i, o += 8, t += 8) {
        if (!readText(o, id)) {
            skipped = true;
            continue;
        }
        if (id.empty()) continue;  // the header entry
        if (!readText(t, text)) {
            skipped = true;
            continue;
        }
        // Of a plural entry (forms separated by NUL) the first form is key and value.
        m_texts[std::string(id.c_str())] = std::string(text.c_str());
    }
    if (skipped) report("message catalogue entries reach past its end; skipped");
}

std::pair<const char*, std::size_t> GetTextLoader::getLoadedText(const char* id) const {
    if (!id) return {"", 0};
    const auto it = m_texts.find(id);
    // The pointer is then the caller's own id and lives no longer than that; GetTextDomain copies
    // the text into its cache at once.
    if (it == m_texts.end()) return {id, std::strlen(id)};
    return {it->second.c_str(), it->second.size()};
}

}  // namespace ZT::GP
