#pragma once
// A clipboard format is both a value and its pasteboard form: it writes itself as pasteboard
// data items and reads itself back from them. Main thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClipBoardFormatHandle_UIA.h"

namespace ZT::UIA {

class ClipBoardFormat {
public:
    // The data items being written; each item is one block of bytes.
    struct IOContext {
        std::vector<std::vector<uint8_t>>* items = nullptr;
    };

    explicit ClipBoardFormat(const ClipBoardFormatHandle* handle) : m_pHandle(handle) {}
    virtual ~ClipBoardFormat() = default;

    const ClipBoardFormatHandle& getHandle() const { return *m_pHandle; }

    virtual bool readFromContext(IOContext& context) = 0;
    virtual bool writeToContext(IOContext& context) const = 0;
    virtual bool canAddItemsFromDataBytes() const = 0;
    virtual bool addItemFromDataBytes(const void* bytes, size_t length) = 0;
    virtual bool supportsMultipleItems() const { return false; }
    virtual void reserveItems(size_t) {}

private:
    const ClipBoardFormatHandle* m_pHandle;  // the class's process-wide handle
};

// A format that is one block of bytes.
class RawDataClipBoardFormat : public ClipBoardFormat {
public:
    using ClipBoardFormat::ClipBoardFormat;

    virtual bool readRawData(const void* bytes, size_t length) = 0;
    virtual void writeRawData(void* buffer) const = 0;
    virtual size_t getRawDataSize() const = 0;

    bool readFromContext(IOContext&) override { return true; }
    bool writeToContext(IOContext& context) const override;
    bool canAddItemsFromDataBytes() const override { return true; }
    bool addItemFromDataBytes(const void* bytes, size_t length) override { return readRawData(bytes, length); }
};

}  // namespace ZT::UIA
