#pragma once
// A multi-part file container: the part files as one storage, and the root of the parsers that
// find its items. Containers are read; the only writing is that of a new, empty container
// (access 2 without a subpath), which keeps its part-information block up to date. Every
// offset, count and size read from the file is checked against the file and part sizes before
// it is used. Used by one thread at a time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FileContainerParser_GP.h"
#include "FileStorage_GP.h"
#include "MultiPartStorage_GP.h"

namespace ZT::GP {

class FileName;

class FileContainerStorage : public MultiPartStorage<FileStorage>, public FileContainerParser {
public:
    FileContainerStorage();
    ~FileContainerStorage() override;

    // MultiPartStorage.
    bool isOpen() const override { return !m_stem.empty(); }
    bool openPart(int n) override;
    void close() override;
    void flush() override;
    bool getPartIndexForPosition(int64_t position, int64_t& part, int64_t& partStart) override;
    int64_t getPartSize(int n) override;

    // Opens the name's file with the name's subpath.
    virtual bool open(const FileName& name, eAccessMode access, bool flag, int64_t maxPartSize);
    // Access 1 reads. Access 2 with an empty subpath starts a new container (an existing file is
    // removed). Any other access with bit 1 set is refused: containers are not changed in place.
    virtual bool open(const std::filesystem::path& path, const std::string& subpath, eAccessMode access, bool flag,
                      int64_t maxPartSize);
    // Transfers in chunks of 2^32 - 1 bytes; a short chunk ends the transfer.
    virtual uint64_t read64(void* dst, uint64_t n);
    virtual uint64_t write64(const void* src, uint64_t n);
    // n < 1: stem.extension; n >= 1: stem.partN. Empty when not open.
    virtual std::string getPartName(int n) const;

    // The root parser.
    bool getAvailableContentTocs() override;
    bool getContentInfoOfItem(const std::string& name, uint32_t version, tContentParseInfo& info) override;
    bool getContentInfoOfItem(uint32_t index, uint32_t version, tContentParseInfo& info) override;
    bool getContentRangeOfItem(const std::string& name, uint32_t version, FileContentRange& range) override;
    bool getContentRangeOfItem(uint32_t index, uint32_t version, FileContentRange& range) override;
    bool getContentRangeOfContentInfo(const tContentParseInfo& info, FileContentRange& range);
    bool getAvailableTocsFromRange(std::vector<tTocTableInfo>& tables, const FileContentRange& range);

    void queryMetaHeaders();
    bool queryDataIntegrity();
    bool openContentFromSubpath(const std::string& subpath, uint32_t version);
    bool updateMetadata(uint32_t value, const std::string& name);

    std::filesystem::path getPartFilePath(int n) const;
    void setRootFilePath(const std::filesystem::path& path);
    void setLockingMode(eLockingMode mode) { m_locking = mode; }

    const std::string& getSubpath() const { return m_subpath; }
    const std::string& getContainerName() const { return m_name; }
    const std::vector<FileContainer::tMetaHeader>& getMetaHeaders() const { return m_metaHeaders; }
    // The deepest parser of the chain a subpath resolved; null when none.
    FileContainerParser* getOpenItem() const;

protected:
    int64_t measurePart(int n) override;

private:
    enum eFindMode { eByName, eByIndex };
    bool findItem(eFindMode mode, const std::string& name, uint32_t index, uint32_t version,
                  tContentParseInfo& info);
    // Part entries announced by a part-information block, when their files are there.
    bool setPartCount(uint32_t count);
    void restorePosition(int64_t position);

    std::string m_rootFolder;
    std::string m_stem;
    std::string m_extension;
    std::string m_subpath;
    std::string m_name;
    eLockingMode m_locking = eNoLock;
    uint32_t m_iCarriedValue = 0;
    bool m_bSeenNameBlock = false;
    bool m_bSeenPartInfoBlock = false;
};

}  // namespace ZT::GP
