/*
 * Answers two read-only properties, the product name and a one-byte zero flag. The info call takes
 * its sizes from the record-size switch, so both announce the same size.
 */
#include "ProductProperties_EFK.h"

#include <cstring>

#include "ProductConfig_EFK.h"

namespace ZT::EFK::APP {

bool productPropertyRecordSize(uint32_t id, uint64_t& size) {
    switch (id) {
        // The terminating zero counts: an 8-character name gives 9.
        case ePropProductName: size = std::strlen(getProductConfig().productName) + 1; return true;
        case ePropFlag18: size = 1; return true;
        default: return false;
    }
}

bool productPropertyInfo(uint32_t id, uint64_t& size, bool& writable) {
    // For an unknown id, size and writable stay untouched.
    if (!productPropertyRecordSize(id, size)) return false;
    writable = false;
    return true;
}

bool productProperty(uint32_t id, void* data, bool& written) {
    written = false;
    switch (id) {
        case ePropProductName: {
            // The id is known but nothing is copied: true with written false keeps the plug-in
            // from asking its base.
            if (!data) return true;
            // The product name and its terminating zero: the size the info call announces.
            const char* product = getProductConfig().productName;
            std::memcpy(data, product, std::strlen(product) + 1);
            written = true;
            return true;
        }
        case ePropFlag18:
            if (!data) return true;
            *static_cast<uint8_t*>(data) = 0;
            written = true;
            return true;
        default: return false;
    }
}

}  // namespace ZT::EFK::APP
