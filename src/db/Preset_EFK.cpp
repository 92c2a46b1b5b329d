/*
 * Compares and orders preset entries and moves them through a stream. write() and read() handle
 * the fields in one fixed order with no tags between them, so a change to one needs its match in
 * the other. The path alone has two stored forms on reading, which readFileNameFromGPStream tells
 * apart.
 */
#include "Preset_EFK.h"

#include "IStorage_GP.h"
#include "Init_EFK.h"
#include "LegacyFileNameReader_GP.h"
#include "NormalizedString_EFK.h"
#include "PresetSoundInfoRecord_EFK.h"
#include "Stream_GP.h"

namespace ZT::EFK::DB {

namespace {

// Versions of the legacy file-name record; any other first u32 is a wide string's count.
constexpr uint32_t kFirstLegacyRecordVersion = 1;
constexpr uint32_t kLastLegacyRecordVersion = 3;

}  // namespace

bool Preset::operator==(const Preset& other) const {
    return path == other.path && uuid == other.uuid;
}

bool Preset::operator<(const Preset& other) const {
    const bool inRoot = isInRoot();
    // The uuid plays no part in the order, so two entries of one file are equivalent here yet
    // unequal under ==.
    if (inRoot != other.isInRoot())
        return !inRoot;
    // std::string compares through memcmp: unsigned bytes, a prefix first.
    return path.native() < other.path.native();
}

bool Preset::isInRoot() const {
    // Only the immediate parent counts, and stem() cuts its last dot suffix: a folder "Lead.old"
    // compares as "Lead".
    const std::string folder = path.parent_path().stem().string();
    return folder == (factory ? Lib::getSystemProductName() : Lib::getProductName());
}

bool Preset::write(ZT::GP::Stream& stream) const {
    stream.writeBoolean(factory);
    stream.writeWString(name);
    stream.writeWString(path.native());
    uuid.write(stream);
    DETAIL::writeEmptySoundInfoRecord(stream);
    stream.writeBoolean(none);
    stream.writeU32(index);
    return true;
}

bool Preset::read(ZT::GP::Stream& stream) {
    factory = stream.readBoolean();
    name = to_normalized_utf8_string(stream.readWString());
    path = stream_helpers::readFileNameFromGPStream(stream);
    uuid.read(stream);
    DETAIL::skipSoundInfoRecord(stream);
    none = stream.readBoolean();
    index = stream.readU32();
    return true;
}

namespace stream_helpers {

std::filesystem::path readFileNameFromGPStream(ZT::GP::Stream& stream) {
    // Without a storage there is no seeking back, so the field is read directly as a wide string.
    if (ZT::GP::IStorage* storage = stream.getStorage()) {
        const uint32_t first = stream.readU32();
        // Steps back over the four bytes just read, since either reader below expects the record
        // from its start: 2 goes to the legacy reader, 0 or 12 to readWString.
        storage->seek(-4, ZT::GP::IStorage::eSeekCurrent);
        if (first >= kFirstLegacyRecordVersion && first <= kLastLegacyRecordVersion)
            return ZT::GP::LegacyFileNameReader(stream).getPath();
    }
    return std::filesystem::path(stream.readWString());
}

}  // namespace stream_helpers

}  // namespace ZT::EFK::DB
