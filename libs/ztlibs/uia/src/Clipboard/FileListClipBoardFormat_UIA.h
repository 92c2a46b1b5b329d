#pragma once
// A list of files: one pasteboard item per file, each a "file://" URL.
#include <boost/filesystem/path.hpp>
#include <string>
#include <vector>

#include "ClipBoardFormat_UIA.h"

namespace ZT::UIA {

class FileListClipBoardFormat : public ClipBoardFormat {
public:
    FileListClipBoardFormat() : ClipBoardFormat(&FormatHandle()) {}
    static const ClipBoardFormatHandle& FormatHandle();

    std::vector<boost::filesystem::path>& getFiles() { return m_files; }
    const std::vector<boost::filesystem::path>& getFiles() const { return m_files; }

    bool readFromContext(IOContext&) override { return false; }
    bool writeToContext(IOContext& context) const override;
    bool canAddItemsFromDataBytes() const override { return true; }
    // The bytes are a URL; one that is not a file URL or does not decode to UTF-8 is skipped.
    bool addItemFromDataBytes(const void* bytes, size_t length) override;
    bool supportsMultipleItems() const override { return true; }
    void reserveItems(size_t n) override { m_files.reserve(m_files.size() + n); }

    // "file://" and the percent-encoded absolute path; the path of such a URL, or empty.
    static std::string pathToFileURL(const std::string& path);
    static std::string fileURLToPath(const std::string& url);

private:
    std::vector<boost::filesystem::path> m_files;
};

}  // namespace ZT::UIA
