#include "DLVReader_DLV.h"

#include <system_error>
#include <vector>

#include "DLVFormat_DLV.h"
#include "FileStreams_LINUX.h"
#include "Riff_DLV.h"
#include "VSTMagic_DLV.h"

namespace dlvf::DLVReader::v1 {

using namespace dlvf::DETAIL;

namespace {

// The payload into the shared buffer; false when the stream delivers less. The chunk walk has
// already bounded the length by the bytes the stream holds.
bool readPayload(std::istream& in, uint32_t length, std::vector<char>& buffer) {
    buffer.resize(length);
    in.read(buffer.data(), static_cast<std::streamsize>(length));
    return in.gcount() == static_cast<std::streamsize>(length);
}

}  // namespace

uint32_t read(const std::filesystem::path& path, DLVFile& file) {
    // Only regular files (or links to them): opening a named pipe blocks until a writer comes,
    // and a device never ends.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return riff::eNotRiff;
    ZT::MACOS::InputFileStream in(path);
    if (!in.is_open())
        return riff::eNotRiff;
    return read(in, file);
}

uint32_t read(std::istream& in, DLVFile& file) {
    std::vector<char> buffer;
    riff::Handlers handlers;
    handlers[kSoundInfoTag] = [&](std::istream& s, uint32_t length, uint32_t version) {
        if (version == kChunkVersion && readPayload(s, length, buffer))
            file.getSoundInfo().read(buffer.data(), buffer.size());
    };
    handlers[kControllerMapsTag] = [&](std::istream& s, uint32_t length, uint32_t version) {
        if (version == kChunkVersion && readPayload(s, length, buffer))
            file.getControllerMaps().read(buffer.data(), buffer.size());
    };
    handlers[kPluginIdTag] = [&](std::istream& s, uint32_t length, uint32_t version) {
        uint32_t magic = 0;
        if (version == kChunkVersion && readPayload(s, length, buffer) &&
            readVSTMagic(buffer.data(), buffer.size(), magic))
            file.setVSTMagic(magic);
    };
    handlers[kPluginChunkTag] = [&](std::istream& s, uint32_t length, uint32_t version) {
        if (version == kChunkVersion && readPayload(s, length, buffer))
            file.setPluginData(std::vector<uint8_t>(buffer.begin(), buffer.end()));
    };
    return riff::read(in, kFormType, handlers);
}

uint32_t validate(const DLVFile& file) {
    return file.getVSTMagic().has_value() ? 0 : 1;
}

}  // namespace dlvf::DLVReader::v1
