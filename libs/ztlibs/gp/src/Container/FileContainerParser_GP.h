#pragma once
// One level of the chain of parsers that find items in a file container's tables of contents.
// The container itself is the root parser; a child stands for the item a subpath segment named.
// Only the root looks items up.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileContainer_GP.h"

namespace ZT::GP {

class FileContainerStorage;

class FileContainerParser {
public:
    struct tTocTableInfo {
        uint64_t position = 0;  // where the segment's header begins
        uint32_t count = 0;
        uint64_t dataSize = 0;
        // (entry number, item index) pairs sorted by item index; null without a mapping table.
        std::unique_ptr<std::vector<std::pair<uint32_t, uint32_t>>> mapping;
        uint32_t kind = 0;
    };

    struct tContentParseInfo {
        std::string name;
        uint32_t itemIndex = 0;
        uint32_t version = 0;
        uint64_t firstWord = 0;
        uint64_t secondWord = 0;
        FileContentRange range;
        uint64_t tablePosition = 0;
    };

    FileContainerParser(FileContainerStorage& storage, FileContainerParser* parent, const std::string& name,
                        const std::string& subpathText, uint64_t tablePosition, uint64_t offset, uint64_t length,
                        uint64_t firstWord, uint64_t secondWord, uint32_t itemIndex, uint32_t version);
    virtual ~FileContainerParser();
    FileContainerParser(const FileContainerParser&) = delete;
    FileContainerParser& operator=(const FileContainerParser&) = delete;

    // The table chain within this parser's range.
    virtual bool getAvailableContentTocs();
    virtual bool getContentInfoOfItem(const std::string& name, uint32_t version, tContentParseInfo& info);
    virtual bool getContentInfoOfItem(uint32_t index, uint32_t version, tContentParseInfo& info);
    virtual bool getContentRangeOfItem(const std::string& name, uint32_t version, FileContentRange& range);
    virtual bool getContentRangeOfItem(uint32_t index, uint32_t version, FileContentRange& range);
    virtual bool getContentParentSubpath(std::string& s) const;
    // Appends '<' and the names from the root's child down to this one.
    virtual bool getContentFullSubpath(std::string& s) const;

    const std::vector<tTocTableInfo>& getTables() const { return m_tables; }
    const tContentParseInfo& getItem() const { return m_item; }
    const std::string& getSubpathText() const { return m_subpathText; }
    FileContainerParser* getParent() const { return m_pParent; }
    FileContainerParser* getChild() const { return m_pChild.get(); }
    void setChild(std::unique_ptr<FileContainerParser> child) { m_pChild = std::move(child); }

protected:
    std::vector<tTocTableInfo> m_tables;
    std::vector<FileContainer::tMetaHeader> m_metaHeaders;  // root only
    tContentParseInfo m_item;
    std::string m_subpathText;
    FileContainerStorage* m_pStorage;
    FileContainerParser* m_pParent;
    std::unique_ptr<FileContainerParser> m_pChild;
};

}  // namespace ZT::GP
