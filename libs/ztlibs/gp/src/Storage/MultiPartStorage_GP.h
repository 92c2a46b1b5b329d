#pragma once
// A sequence of part storages presented as one storage: part 0 first, each further part
// continuing where the one before ends. Parts are opened lazily when a transfer or a seek
// reaches them and stay open until close. When writing (access bit 1), a part is filled up to
// the maximum part size and the next part is created. Used by one thread at a time.
#include <cstdint>
#include <memory>
#include <vector>

#include "IStorage_GP.h"

namespace ZT::GP {

template <class TPart>
class MultiPartStorage : public IStorage {
public:
    static constexpr int64_t kUnlimited = INT64_MAX;

    MultiPartStorage() = default;
    ~MultiPartStorage() override = default;

    bool isOpen() const override { return !m_parts.empty(); }
    size_t read(void* dst, size_t len) override;
    size_t write(const void* src, size_t len) override;
    int64_t getPos64() const override;
    void seek64(int64_t offset, eSeekMode mode) override;

    virtual bool openPart(int n) = 0;
    virtual void closePart(int n);
    virtual void close();
    virtual void flush() {}
    virtual int64_t getCurrentStorageSize();
    virtual int64_t getMaxAllowedStorageSize() const { return m_iMaxStorageSize; }
    virtual void setMaxAllowedStorageSize(int64_t v) { m_iMaxStorageSize = v; }
    virtual int64_t getMaxAllowedPartSize() const { return m_iMaxPartSize; }
    virtual void setMaxAllowedPartSize(int64_t v) { m_iMaxPartSize = v; }
    virtual int64_t getMaxAllowedPartCount() const { return m_iMaxPartCount; }
    virtual void setMaxAllowedPartCount(int64_t v) { m_iMaxPartCount = v; }
    virtual bool getPartIndexForPosition(int64_t position, int64_t& part, int64_t& partStart) = 0;
    virtual int64_t getMaximumPartSizeForCurrentMode(int n);
    virtual int64_t getPartSize(int n);
    virtual int64_t getPartOffset(int n);

    // Makes part n current at its start.
    bool openPartStorageAt(int n);

    int getCurrentPart() const { return m_iCurrentPart; }
    int64_t getPartStart() const { return m_iPartStart; }
    size_t getPartEntryCount() const { return m_parts.size(); }

protected:
    bool isWriting() const { return (m_access & eWrite) != 0; }
    bool isPartSet(int n) const { return n >= 0 && static_cast<size_t>(n) < m_parts.size() && m_parts[n]; }
    // The recorded size of part n (its size when opened, or as last measured).
    int64_t recordedSize(int n) const;
    // The size of part n's file now, asked of the file system.
    virtual int64_t measurePart(int n) = 0;

    std::vector<std::unique_ptr<TPart>> m_parts;
    std::vector<int64_t> m_partSizes;  // recorded sizes, beside m_parts
    int64_t m_iMaxStorageSize = kUnlimited;
    int64_t m_iMaxPartCount = kUnlimited;
    int64_t m_iMaxPartSize = kUnlimited;
    int64_t m_iPartStart = 0;
    int m_iCurrentPart = -1;
    bool m_bSizesChanged = false;
};

}  // namespace ZT::GP
