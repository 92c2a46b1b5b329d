/*
 * Converts between file-system paths and percent-encoded URL text. A path is first brought to
 * POSIX form, then escaped and, when absolute, prefixed with the file scheme. copyFileSystemPath
 * goes the other way: it strips scheme and host, cuts the query, decodes the escapes and, for HFS
 * style, rebuilds the colon path. Whether a path is a directory is not stored apart but lives in
 * the trailing slash of the text. Each URL owns one reference to its text string and drops it in
 * its destructor.
 */
#include "CFURL_LINUX.h"

#include <vector>

namespace ZT::MACOS {

namespace {

// Null gives empty text, which both creators refuse. An unpaired surrogate becomes '?', so the
// conversion runs to the end.
std::string toUtf8(CFStringRef s) {
    std::string out;
    if (s) s->getBytes(eCFEncodingUTF8, '?', out);
    return out;
}

CFStringRef fromAscii(const std::string& text) {
    return CFStringObject::createWithBytes(text.data(), text.size(), eCFEncodingUTF8);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Works on UTF-8 bytes, so é, bytes C3 A9, becomes %C3%A9. '%', '?' and '#' are not in the kept
// set: left bare, they would be read back as an escape, a query or a fragment.
std::string percentEncodePath(const std::string& path) {
    static const char s_digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(s_digits[c >> 4]);
            out.push_back(s_digits[c & 0x0F]);
        }
    }
    return out;
}

// Empty parts are kept: "Disk:" gives "Disk" and "", and empty input gives one empty part, so
// parts[0] always exists in hfsToPosix.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    return parts;
}

// HFS and POSIX swap the roles of ':' and '/' inside names.
std::string swapSeparators(std::string s) {
    for (auto& c : s) c = c == ':' ? '/' : (c == '/' ? ':' : c);
    return s;
}

// "Root:Users:a/b" becomes "/Users/a:b". "Disk:Folder:" becomes "/Volumes/Disk/Folder", its empty
// last part skipped. "Root:" adds nothing to posix and so becomes "/".
std::string hfsToPosix(const std::string& hfs) {
    if (hfs.find(':') == std::string::npos) return swapSeparators(hfs);  // a relative name
    if (hfs.front() == ':') {                                             // relative to a folder
        std::string rel;
        for (const auto& part : split(hfs.substr(1), ':')) {
            if (!rel.empty()) rel += '/';
            rel += swapSeparators(part);
        }
        return rel;
    }
    auto parts = split(hfs, ':');
    std::string posix;
    if (parts[0] != rootVolumeName()) {
        posix = "/Volumes/";
        posix += swapSeparators(parts[0]);
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i].empty() && i + 1 == parts.size()) continue;
        posix += '/';
        posix += swapSeparators(parts[i]);
    }
    return posix.empty() ? "/" : posix;
}

// "/Users/me" gives "Root:Users:me" as a file and "Root:Users:me:" as a directory. "/Volumes/Disk"
// names a whole volume, so first equals parts.size() and the result ends in a colon either way:
// "Disk:".
std::string posixToHfs(const std::string& posix, bool isDirectory) {
    if (posix.empty() || posix.front() != '/') {
        std::string rel = ":";
        for (const auto& part : split(posix, '/'))
            if (!part.empty()) rel += swapSeparators(part) + ":";
        if (!isDirectory && rel.size() > 1) rel.pop_back();
        return rel;
    }
    std::vector<std::string> parts;
    for (const auto& part : split(posix.substr(1), '/'))
        if (!part.empty()) parts.push_back(part);
    std::string hfs;
    std::size_t first = 0;
    if (parts.size() >= 2 && parts[0] == "Volumes") {
        hfs = swapSeparators(parts[1]);
        first = 2;
    } else {
        hfs = rootVolumeName();
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        hfs += ':';
        hfs += swapSeparators(parts[i]);
    }
    if (isDirectory || first == parts.size()) hfs += ":";
    return hfs;
}

bool isValidUtf8(const std::string& s) {
    CFStringRef p = CFStringObject::createWithBytes(s.data(), s.size(), eCFEncodingUTF8);
    if (!p) return false;
    p->release();
    return true;
}

}  // namespace

const std::string& rootVolumeName() {
    static const std::string s_name = "Root";
    return s_name;
}

CFURLObject* CFURLObject::createWithFileSystemPath(CFStringRef path, eCFURLPathStyle style, bool isDirectory) {
    std::string text = toUtf8(path);
    if (text.empty()) return nullptr;
    std::string posix = style == eCFURLHFSPathStyle ? hfsToPosix(text) : text;
    if (isDirectory && posix.back() != '/') posix.push_back('/');
    const std::string url = posix.front() == '/' ? "file://" + percentEncodePath(posix) : percentEncodePath(posix);
    // The URL takes over the count of 1 that fromAscii returns; an extra retain here would leak
    // the text.
    return new CFURLObject(fromAscii(url));
}

CFURLObject* CFURLObject::createWithString(CFStringRef text) {
    const std::string s = toUtf8(text);
    if (s.empty()) return nullptr;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c >= 0x7F) return nullptr;
        if (c == '%' && (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0)) return nullptr;
    }
    return new CFURLObject(fromAscii(s));
}

CFURLObject::~CFURLObject() {
    if (m_pText) m_pText->release();
}

void CFURLObject::retain() { m_iRefCount.fetch_add(1, std::memory_order_relaxed); }

void CFURLObject::release() {
    if (m_iRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

CFStringRef CFURLObject::copyFileSystemPath(eCFURLPathStyle style) const {
    const std::string s = toUtf8(m_pText);
    std::string encodedPath;
    const auto colon = s.find(':');
    const auto slash = s.find('/');
    // A colon ends a scheme only when it comes before the first slash, so "a/b:c" is a relative
    // path.
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        std::string scheme = s.substr(0, colon);
        for (auto& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (scheme != "file") return nullptr;
        std::string rest = s.substr(colon + 1);
        if (rest.rfind("//", 0) == 0) {
            const auto pathStart = rest.find('/', 2);
            // In "//localhost/tmp" the search from index 2 finds the slash at 11, so the host is
            // the 9 characters "localhost". Any other named host is refused, because its path
            // would not be a local one.
            const std::string host = rest.substr(2, pathStart == std::string::npos ? std::string::npos : pathStart - 2);
            if (!host.empty() && host != "localhost") return nullptr;
            rest = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
        }
        encodedPath = rest;
    } else {
        encodedPath = s;  // a relative URL
    }
    // Cut before decoding, so an escaped %3F survives as '?' in a file name.
    const auto query = encodedPath.find_first_of("?#");
    if (query != std::string::npos) encodedPath.resize(query);
    std::string posix;
    for (std::size_t i = 0; i < encodedPath.size(); ++i) {
        if (encodedPath[i] == '%' && i + 2 < encodedPath.size() && hexValue(encodedPath[i + 1]) >= 0 &&
            hexValue(encodedPath[i + 2]) >= 0) {
            posix.push_back(static_cast<char>(hexValue(encodedPath[i + 1]) * 16 + hexValue(encodedPath[i + 2])));
            // Skips the two digits so that each escape is decoded once: %2541 becomes %41, not A.
            i += 2;
        } else {
            posix.push_back(encodedPath[i]);
        }
    }
    // Escapes can spell any bytes, %FF for one, so the check is made on the decoded path. The
    // empty test also guards back() below.
    if (!isValidUtf8(posix) || posix.empty()) return nullptr;
    const bool isDirectory = posix.back() == '/';
    // The flag is read before the slash goes, as posixToHfs needs it to end the path in a colon. A
    // lone "/" stays.
    if (isDirectory && posix.size() > 1) posix.pop_back();
    const std::string out = style == eCFURLHFSPathStyle ? posixToHfs(posix, isDirectory) : posix;
    return CFStringObject::createWithBytes(out.data(), out.size(), eCFEncodingUTF8);
}

}  // namespace ZT::MACOS
