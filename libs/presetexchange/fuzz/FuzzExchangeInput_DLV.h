#pragma once
// One fuzz input through the MessagePack decoder and the preset-exchange reader, shared by the
// libFuzzer program and the corpus replay test. False when an invariant breaks: what decodes
// must encode, decode again and encode to the same bytes; a file that reads and validates
// must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "DLVReader_DLV.h"
#include "DLVWriter_DLV.h"
#include "MsgpackStorage_DLV.h"

namespace dlvf::FUZZ {

inline std::string encode(const msgpackStorage::Value& value) {
    std::ostringstream out;
    msgpackStorage::write(out, value);
    return out.str();
}

inline bool exerciseMsgpack(const char* data, std::size_t size) {
    msgpackStorage::Value value;
    if (!msgpackStorage::read(data, size, value))
        return true;
    const std::string once = encode(value);
    msgpackStorage::Value again;
    if (!msgpackStorage::read(once.data(), once.size(), again))
        return false;
    return encode(again) == once;
}

inline bool exerciseExchangeFile(const char* data, std::size_t size) {
    std::istringstream in(std::string(data, size));
    DLVFile file;
    if (DLVReader::v1::read(in, file) != 0 || DLVReader::v1::validate(file) != 0)
        return true;
    std::ostringstream out;
    if (!DLVWriter::v1::write(file, out))
        return false;
    std::istringstream back(out.str());
    DLVFile copy;
    if (DLVReader::v1::read(back, copy) != 0 || DLVReader::v1::validate(copy) != 0)
        return false;
    return copy.getVSTMagic() == file.getVSTMagic() && copy.getPluginData() == file.getPluginData() &&
           encode(copy.getSoundInfo().getMap()) == encode(file.getSoundInfo().getMap()) &&
           encode(copy.getControllerMaps().toVariant()) == encode(file.getControllerMaps().toVariant());
}

inline bool exerciseReaders(const uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    return exerciseMsgpack(bytes, size) && exerciseExchangeFile(bytes, size);
}

}  // namespace dlvf::FUZZ
