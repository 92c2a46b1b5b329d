#pragma once
// The vendor-specific properties a plug-in answers for its product, whatever the plug-in kind
// (VST 2 or Audio Unit): each function answers false for an id that is not one of them, and the
// plug-in then asks its base.
#include <cstdint>

namespace ZT::EFK::APP {

enum eProductProperty : uint32_t { ePropProductName = 14, ePropFlag18 = 18 };

// The record's size and whether it can be set.
bool productPropertyInfo(uint32_t id, uint64_t& size, bool& writable);
bool productPropertyRecordSize(uint32_t id, uint64_t& size);
// written: whether data received the record (false without data).
bool productProperty(uint32_t id, void* data, bool& written);

}  // namespace ZT::EFK::APP
