/*
 * Decodes and encodes the one-entry map that carries the plug-in magic.
 */
#include "VSTMagic_DLV.h"

#include <string>
#include <utility>

#include "DLVKeys_DLV.h"
#include "KeyValueHelper_DLV.h"
#include "MsgpackDecode_DLV.h"

namespace dlvf {

bool readVSTMagic(const char* data, std::size_t length, uint32_t& out) {
    // Declared outside the try block because it owns the memory the decoded object points into
    // during the lookup.
    msgpack::object_handle handle;
    try {
        handle = msgpackStorage::DETAIL::unpackBounded(data, length);
    } catch (const std::exception&) {
        return false;
    }
    std::pair<std::string, uint32_t> entry(k_VST_MAGIC, 0);
    if (!KeyValueHelper::Getter::read(entry, handle.get()))
        return false;
    out = entry.second;
    return true;
}

void writeVSTMagic(std::ostream& out, const uint32_t& magic) {
    msgpack::packer<std::ostream> packer(out);
    packer.pack_map(1);
    const std::string key(k_VST_MAGIC);
    packer.pack_str(static_cast<uint32_t>(key.size()));
    packer.pack_str_body(key.data(), static_cast<uint32_t>(key.size()));
    // The magic 0x5A742438 becomes CE 5A 74 24 38, while 5 takes the single byte 05.
    packer.pack_uint32(magic);
}

}  // namespace dlvf
