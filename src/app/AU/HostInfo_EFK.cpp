/*
 * Works out which application the process runs as and reduces it to a code, a name and a version.
 * init finds the main bundle from the executable's path and passes its folder to initFromBundle,
 * which reads the information list and matches the identifier against a prefix table. Both begin
 * from a fresh record or replace it, so nothing of an earlier host remains. A folder without an
 * identifier uses its path as identifier and name.
 */
#include "HostInfo_EFK.h"

#include <array>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "Bundle_LINUX.h"
#include "CFDictionary_LINUX.h"
#include "CFPropertyList_LINUX.h"
#include "CFString_LINUX.h"
#include "FileStreams_LINUX.h"
#include "Filesystem_FS.h"

namespace ZT::AU {

namespace {

struct Entry {
    int code;
    const char* prefix;
};
// Compared in this order, by prefix over the listed text's full length.
constexpr std::array<Entry, 11> kHosts{{
    {HostInfo::eLogic, "com.apple.logic"},
    {HostInfo::eGarageBand, "com.apple.garageband"},
    {HostInfo::eBridge32, "com.apple.music.apps.32-Bit Audio Unit Bridge"},
    {HostInfo::eLab, "com.apple.audio.aulab"},
    {HostInfo::eMainStage, "com.apple.mainstage"},
    {HostInfo::eLive, "com.ableton.live"},
    {HostInfo::eTosk, "com.velmoraaudioworks.Tosk"},
    {HostInfo::eDigitalPerformer, "com.motu.DigitalPerformer"},
    {HostInfo::ePeak, "com.bias-inc.peak"},
    {HostInfo::eTavunder, "com.velmoraaudioworks.Tavunder"},
    {HostInfo::eReaper, "com.cockos.reaper"},
}};

std::string stringOf(ZT::MACOS::CFDictionaryObject& d, const char* key) {
    std::string out;
    // When the value does not cast to a string, the result stays empty.
    if (auto* s = ZT::MACOS::cfCast<ZT::MACOS::CFStringObject>(d.getValue(key)))
        s->getBytes(ZT::MACOS::eCFEncodingUTF8, '?', out);
    return out;
}

}  // namespace

int HostInfo::hostCodeFor(const std::string& identifier) {
    // rfind from position 0 can match only at the start, which makes this a prefix test that
    // respects case: com.apple.logic10 gives 1, while org.com.apple.logic gives 0.
    for (const Entry& e : kHosts)
        if (identifier.rfind(e.prefix, 0) == 0) return e.code;
    return eUnknown;
}

void HostInfo::init() {
    std::error_code ec;
    // With ec, an unreadable link is reported instead of thrown; the record then falls back to its
    // defaults, code 0 and empty strings.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ZT::MACOS::Bundle* main = ec ? nullptr : ZT::MACOS::Bundle::createForModulePath(exe.string());
    if (!main) {
        *this = HostInfo();
        return;
    }
    initFromBundle(main->bundlePath());
    main->release();
}

void HostInfo::initFromBundle(const std::string& bundlePath) {
    *this = HostInfo();
    if (bundlePath.empty()) return;
    ZT::MACOS::InputFileStream f(bundlePath + "/Contents/Info.plist");
    const std::string bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    // An empty read skips the parser and leaves plist null.
    ZT::MACOS::CFTypeRef plist = bytes.empty() ? nullptr : ZT::MACOS::createFromPropertyListBytes(bytes);
    auto* info = ZT::MACOS::cfCast<ZT::MACOS::CFDictionaryObject>(plist);
    const std::string identifier = info ? stringOf(*info, "CFBundleIdentifier") : std::string();
    if (!identifier.empty()) {
        m_sBundleIdentifier = identifier;
        // info cannot be null here, since a non-empty identifier only comes from it.
        m_sName = stringOf(*info, "CFBundleName");
        m_sVersionString = stringOf(*info, "CFBundleVersion");
        m_iVersion = zt::filesystem::file_version(bundlePath);
        m_iHostCode = hostCodeFor(identifier);
    } else {
        m_sBundleIdentifier = bundlePath;
        m_sName = bundlePath;
        m_iHostCode = eNoIdentifier;
    }
    // info is this same object under another type, so the release waits until the strings are
    // copied out.
    if (plist) plist->release();
}

}  // namespace ZT::AU
