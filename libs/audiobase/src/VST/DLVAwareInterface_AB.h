#pragma once
// The vendor-specific properties of controller-integration hosts, layered over an interface:
// preset chunks in the container format (8 write, 9 read) and in the exchange format (48),
// controller maps (34) and sound information (35), and the size answers of the view-mode
// properties (12, 13). Ids it does not know go to the layer below.
//
// Every host record is checked against the byte size the host passes with it, and the chunk a
// read hands out stays valid until the next read of 9 or 48. Main thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "IInstrument_AB.h"
#include "MemoryStream_GP.h"

namespace ZT::AB {

template <class Base>
class DLVAwareInterface : public Base {
public:
    enum eDLVProperty : uint32_t {
        ePropSetPresetChunkZTS = 8,
        ePropGetPresetChunkZTS = 9,
        ePropViewModeMask = 12,
        ePropViewMode = 13,
        ePropControllerMaps = 34,
        ePropSoundInfo = 35,
        ePropPresetChunkDLV = 48,
    };
    static constexpr size_t kChunkBlock = 0x40000;

    // Property 8 in, 9 out: the chunk, its size and the instrument's result code.
    struct ZTSChunkRecord {
        void* m_pData;
        int64_t m_iSize;  // -1 when unknown
        uint32_t m_iResult;
    };
    // Property 48 both ways.
    struct DLVChunkRecord {
        void* m_pData;
        uint64_t m_iSize;
    };
    static_assert(sizeof(ZTSChunkRecord) == 24 && sizeof(DLVChunkRecord) == 16);

    using Base::Base;

    bool getVendorSpecificPropertyInfo(uint32_t id, uint64_t& size, bool& writable) override {
        switch (id) {
            case ePropViewModeMask: size = 4, writable = false; return true;
            case ePropViewMode: size = 4, writable = true; return true;
            case ePropPresetChunkDLV:
                if (!supportsDLVChunks()) return false;
                size = sizeof(DLVChunkRecord), writable = true;
                return true;
            case ePropSetPresetChunkZTS:
            case ePropGetPresetChunkZTS:
            case ePropControllerMaps:
            case ePropSoundInfo: return false;
            default: return Base::getVendorSpecificPropertyInfo(id, size, writable);
        }
    }

    uint64_t getVendorSpecificRecordSize(uint32_t id) const override {
        switch (id) {
            case ePropGetPresetChunkZTS: return sizeof(ZTSChunkRecord);
            case ePropPresetChunkDLV: return sizeof(DLVChunkRecord);
            case ePropViewModeMask:
            case ePropViewMode: return 4;
            default: return Base::getVendorSpecificRecordSize(id);
        }
    }

    bool getVendorSpecificProperty(uint32_t id, void* data) override {
        switch (id) {
            case ePropGetPresetChunkZTS: {
                if (!data) return false;
                ZTSChunkRecord r{};
                resetChunkStream();
                IInstrument* in = this->getInstrument();
                r.m_iResult = in ? in->getPresetChunkZTS(m_chunk) : 3;
                r.m_pData = m_chunk.getData();
                r.m_iSize = m_chunk.m_storage.isOpen() ? m_chunk.m_storage.getPos64() : -1;
                std::memcpy(data, &r, sizeof r);
                return true;
            }
            case ePropPresetChunkDLV: {
                IInstrument* in = this->getInstrument();
                if (!data || !in || !supportsDLVChunks()) return false;
                resetChunkStream();
                if (!in->getPresetChunkDLV(m_chunk)) return false;
                const DLVChunkRecord r{m_chunk.getData(), uint64_t(m_chunk.getDataLength())};
                std::memcpy(data, &r, sizeof r);
                return true;
            }
            case ePropSetPresetChunkZTS:
            case ePropViewModeMask:
            case ePropViewMode:
            case ePropControllerMaps:
            case ePropSoundInfo: return false;
            default: return Base::getVendorSpecificProperty(id, data);
        }
    }

    bool setVendorSpecificProperty(uint32_t id, const void* data, uint64_t size) override {
        switch (id) {
            case ePropSetPresetChunkZTS: {
                if (!data || size < sizeof(ZTSChunkRecord)) return false;
                ZTSChunkRecord r;
                std::memcpy(&r, data, sizeof r);
                r.m_iResult = setPresetChunkZTS(r.m_pData, r.m_iSize);
                // The record is the host's; only the result field is written back.
                std::memcpy(static_cast<uint8_t*>(const_cast<void*>(data)) + offsetof(ZTSChunkRecord, m_iResult),
                            &r.m_iResult, sizeof r.m_iResult);
                return true;
            }
            case ePropPresetChunkDLV: {
                IInstrument* in = this->getInstrument();
                if (!data || size < sizeof(DLVChunkRecord) || !in || !supportsDLVChunks()) return false;
                DLVChunkRecord r;
                std::memcpy(&r, data, sizeof r);
                if (!r.m_pData || r.m_iSize == 0) return false;
                ZT::GP::MemoryStream s;
                s.m_storage.init(ZT::GP::IStorage::eRead, r.m_pData, size_t(r.m_iSize));
                const bool ok = in->setPresetChunkDLV(s);
                s.m_storage.deInit();  // the host's bytes are not ours to free
                return ok;
            }
            case ePropControllerMaps:
            case ePropSoundInfo: {
                IInstrument* in = this->getInstrument();
                if (!in || (!data && size)) return false;
                const auto* p = static_cast<const char*>(data);
                const std::vector<char> bytes(p, p + size);
                return id == ePropControllerMaps ? in->setControllerMapsDLV(bytes) : in->setSoundInfoDLV(bytes);
            }
            case ePropGetPresetChunkZTS:
            case ePropViewModeMask:
            case ePropViewMode: return false;
            default: return Base::setVendorSpecificProperty(id, data, size);
        }
    }

protected:
    bool supportsDLVChunks() const {
        const IInstrument* in = this->getInstrument();
        return in && in->supportsDLVChunkAccessors();
    }

private:
    // Result codes of the instrument: 2 failed, 3 not provided.
    uint32_t setPresetChunkZTS(void* bytes, int64_t size) {
        IInstrument* in = this->getInstrument();
        if (!in) return 3;
        if (!bytes || size <= 0) return 2;
        ZT::GP::MemoryStream s;
        s.m_storage.init(ZT::GP::IStorage::eRead, bytes, size_t(size));
        const uint32_t result = in->setPresetChunkZTS(s);
        s.m_storage.deInit();
        return result;
    }

    void resetChunkStream() {
        m_chunk.m_storage.deInit();
        m_chunk.m_storage.init(ZT::GP::IStorage::eReadWrite, kChunkBlock, kChunkBlock);
        m_chunk.setByteOrder(ZT::GP::Endian::eLittleEndian);
    }

    ZT::GP::MemoryStream m_chunk;
};

}  // namespace ZT::AB
