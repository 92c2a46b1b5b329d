/*
 * Turns a stored file-name record into a path, with all the work done in the constructor. After
 * the common header, version 3 and later go through a URL text, while older versions go through
 * HFS-style parts that are joined and then converted. An early return at any step leaves the path
 * as it was constructed, empty.
 */
#include "LegacyFileNameReader_GP.h"

#include "CFString_GP.h"
#include "CFURL_LINUX.h"
#include "FileName_GP.h"
#include "IStorage_GP.h"
#include "Stream_GP.h"
#include "URI_GP.h"

namespace ZT::GP {

using namespace ZT::MACOS;
using zt::corefoundation::detail::ScopedCFTypeRef;

LegacyFileNameReader::LegacyFileNameReader(Stream& stream) {
    const uint32_t version = stream.readU32();
    const int8_t style = stream.readS8();
    const int8_t mode = stream.readS8();
    const IStorage* st = stream.getStorage();
    if (!st || (st->getState() != IStorage::eOpen && st->getState() != IStorage::eAtEnd)) return;
    if (version <= 2 && mode == FileName::eEmpty) return;

    if (version >= 3) {
        std::string text;
        // The text is read before the mode is tested, so an empty name still has its text consumed
        // and the stream stands behind it.
        if (!DETAIL::readFileNameRecordText(stream, text) || mode == FileName::eEmpty) return;
        stripSubpath(text, m_subpath);
        setPathFromURI(text);
        if (m_path.empty()) m_subpath.clear();
        return;
    }

    if (mode < FileName::eFile || mode > FileName::eVolume) return;
    DETAIL::LegacyFileNameParts parts;
    if (!DETAIL::readLegacyFileNameParts(stream, version, style, mode, parts)) return;
    // The parts are HFS-style after conversion; joined they name the object on its volume,
    // and the platform's mapping turns that into the POSIX path.
    std::string directory = parts.directory;
    // Volume 'Disk', directory 'Users:me', name 'a' and extension '.txt' join to
    // 'Disk:Users:me:a.txt'; no dot is added, and a volume without a directory still gets its ':'.
    if (!directory.empty() && directory.front() != DIR_SEPARATOR) directory.insert(directory.begin(), DIR_SEPARATOR);
    if (!directory.empty() && directory.back() != DIR_SEPARATOR) directory.push_back(DIR_SEPARATOR);
    if (directory.empty() && !parts.volume.empty()) directory = std::string(1, DIR_SEPARATOR);
    const std::string hfs = parts.volume + directory + parts.name + parts.extension;
    if (hfs.empty()) return;
    m_path = DETAIL::hfsToPosixPath(hfs, parts.name.empty() && parts.extension.empty());
}

void LegacyFileNameReader::stripSubpath(std::string& text, std::string& subpath) {
    // Only a '<' after the last '/' counts: 'a<b/c<x' splits into 'a<b/c' and '<x'.
    const auto last = text.rfind('/');
    const auto lt = text.find('<', last == std::string::npos ? 0 : last + 1);
    if (lt == std::string::npos) return;
    subpath = text.substr(lt);
    text.resize(lt);
}

void LegacyFileNameReader::setPathFromURI(const std::string& urlText) {
    ScopedCFTypeRef<CFStringRef> s(CFStringObject::createWithBytes(urlText.data(), urlText.size(), eCFEncodingUTF8));
    if (!s.get()) return;
    ScopedCFTypeRef<CFURLRef> url(CFURLObject::createWithString(s.get()));
    if (!url.get()) return;
    m_path = URI(url.get()).getAsPath();
}

}  // namespace ZT::GP
