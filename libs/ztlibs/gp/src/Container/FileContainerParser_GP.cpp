/*
 * Represents one item in a chain of parsers: it stores the item's table data and range and can
 * build the subpath that leads to it. Lookups answer false at this level, since
 * FileContainerStorage overrides them for the root. Parent and storage are plain pointers, so both
 * must outlive the parser, while each parser owns its child.
 */
#include "FileContainerParser_GP.h"

#include "FileContainerStorage_GP.h"

namespace ZT::GP {

FileContainerParser::FileContainerParser(FileContainerStorage& storage, FileContainerParser* parent,
                                         const std::string& name, const std::string& subpathText,
                                         uint64_t tablePosition, uint64_t offset, uint64_t length,
                                         uint64_t firstWord, uint64_t secondWord, uint32_t itemIndex,
                                         uint32_t version)
    : m_subpathText(subpathText), m_pStorage(&storage), m_pParent(parent)
{
    m_item.name = name;
    m_item.itemIndex = itemIndex;
    m_item.version = version;
    m_item.firstWord = firstWord;
    m_item.secondWord = secondWord;
    m_item.range.offset = offset;
    m_item.range.length = length;
    m_item.tablePosition = tablePosition;
}

FileContainerParser::~FileContainerParser() = default;

bool FileContainerParser::getAvailableContentTocs()
{
    return m_pStorage->getAvailableTocsFromRange(m_tables, m_item.range);
}

bool FileContainerParser::getContentInfoOfItem(const std::string&, uint32_t, tContentParseInfo&)
{
    return false;
}

bool FileContainerParser::getContentInfoOfItem(uint32_t, uint32_t, tContentParseInfo&)
{
    return false;
}

bool FileContainerParser::getContentRangeOfItem(const std::string&, uint32_t, FileContentRange&)
{
    return false;
}

bool FileContainerParser::getContentRangeOfItem(uint32_t, uint32_t, FileContentRange&)
{
    return false;
}

bool FileContainerParser::getContentParentSubpath(std::string& s) const
{
    return m_pParent != nullptr && m_pParent->getContentFullSubpath(s);
}

// Builds the path from this item upwards, putting each parent's name in front, and stops at the
// root, whose name is INVALID_ENTRY. An item b below a gives "<a<b". The text is appended to s,
// and the result is false when the item is nameless and only '<' was added.
bool FileContainerParser::getContentFullSubpath(std::string& s) const
{
    const size_t before = s.size();
    std::string path = "<" + m_item.name;
    path.reserve(256);
    for (const FileContainerParser* p = m_pParent; p != nullptr && p->m_item.name != FileContainer::INVALID_ENTRY;
         p = p->m_pParent)
        path = "<" + p->m_item.name + path;
    s += path;
    return s.size() > before + 1;
}

}  // namespace ZT::GP
