#pragma once
// Reads preset-exchange files: RIFF form "ZTKS"; chunks of version 1 only, others skipped.
#include <cstdint>
#include <filesystem>
#include <istream>

#include "DLVFile_DLV.h"

namespace dlvf::DLVReader::v1 {

// The chunk walk's result: 0 success, 1 stream failure, 2 not RIFF (or no regular file, or one
// that cannot be opened), 3 not a "ZTKS" form, 4 inconsistent sizes. Malformed "ZTSI"/"ZTCA"
// payloads leave that part as it was; a malformed "PLID" leaves the magic absent.
uint32_t read(const std::filesystem::path& path, DLVFile& file);
uint32_t read(std::istream& in, DLVFile& file);

// 0 when the file carries the plug-in magic, 1 when it does not.
uint32_t validate(const DLVFile& file);

}  // namespace dlvf::DLVReader::v1
