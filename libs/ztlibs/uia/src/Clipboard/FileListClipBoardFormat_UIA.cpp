/*
 * Converts a file list to pasteboard items and back: writing turns each path into a
 * percent-encoded URL, and reading decodes one URL per item and appends its path. An empty decoded
 * path marks failure, so a rejected URL leaves the list unchanged.
 */
#include "FileListClipBoardFormat_UIA.h"


#include "Utf_GP.h"

namespace ZT::UIA {

const ClipBoardFormatHandle& FileListClipBoardFormat::FormatHandle() {
    static const ClipBoardFormatHandle s_handle(ClipBoardFormatHandle::s_StdFileListFormat);
    return s_handle;
}

std::string FileListClipBoardFormat::pathToFileURL(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string FileListClipBoardFormat::fileURLToPath(const std::string& url) {
    std::string rest;
    // 16 and 7 are the prefix lengths without the last '/', so both forms keep the path's leading
    // slash; other hosts and relative forms are refused.
    if (url.rfind("file://localhost/", 0) == 0)
        rest = url.substr(16);
    else if (url.rfind("file:///", 0) == 0)
        rest = url.substr(7);
    else
        return {};
    // A fragment or query is not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding follows the cut, so an encoded %3F or %23 stays in the path as '?' or '#'.
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const int hi = i + 1 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
        // A '%' without two hex digits after it rejects the whole URL; "%41" gives 4 * 16 + 1 =
        // 65, 'A'.
        if (hi < 0 || lo < 0) return {};
        path += char(hi * 16 + lo);
        i += 2;
    }
    if (path.find('\0') != std::string::npos) return {};
    // Text that is not UTF-8 does not survive the lenient round trip unchanged.
    if (GP::utf_to_utf<char, char, true>::apply(path) != path) return {};
    // A folder URL ends with '/': the folder's path has none (the root keeps it).
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool FileListClipBoardFormat::writeToContext(IOContext& context) const {
    if (!context.items) return false;
    for (const auto& file : m_files) {
        const std::string url = pathToFileURL(file.string());
        context.items->emplace_back(url.begin(), url.end());
    }
    // An empty list also succeeds and adds no items.
    return true;
}

bool FileListClipBoardFormat::addItemFromDataBytes(const void* bytes, size_t length) {
    const std::string url(static_cast<const char*>(bytes), length);
    const std::string path = fileURLToPath(url);
    if (path.empty()) return false;
    m_files.emplace_back(path);
    return true;
}

}  // namespace ZT::UIA
