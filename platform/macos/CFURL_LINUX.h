#pragma once
// Stand-in for Core Foundation URLs: reference-counted URL text, with the conversions between
// file URLs and POSIX or HFS-style (colon-separated, volume first) file-system paths.
// HFS paths name the root file system by rootVolumeName(); any other first component is the
// volume mounted at /Volumes/<name>.
#include <atomic>
#include <string>

#include "CFString_LINUX.h"

namespace ZT::MACOS {

enum eCFURLPathStyle { eCFURLPOSIXPathStyle = 0, eCFURLHFSPathStyle = 1 };

const std::string& rootVolumeName();

class CFURLObject {
public:
    // New file URL (count 1) for the path; null when the path is empty.
    static CFURLObject* createWithFileSystemPath(CFStringRef path, eCFURLPathStyle style, bool isDirectory);
    // New URL from its text; null when the text is not a well-formed URL (scheme, printable ASCII,
    // well-formed percent escapes).
    static CFURLObject* createWithString(CFStringRef text);

    void retain();
    void release();

    // The URL text (not retained: valid while the URL lives).
    CFStringRef getString() const { return m_pText; }
    // New string with the URL's file-system path; null when it is not a file URL or its path
    // does not decode to valid UTF-8.
    CFStringRef copyFileSystemPath(eCFURLPathStyle style) const;

private:
    explicit CFURLObject(CFStringRef pText) : m_pText(pText) {}
    ~CFURLObject();

    std::atomic<int> m_iRefCount{1};
    CFStringRef m_pText;
};

using CFURLRef = CFURLObject*;

}  // namespace ZT::MACOS
