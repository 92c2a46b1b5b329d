#pragma once
// Writes preset-exchange files: "ZTSI", "ZTCA", "PLID", "PCHK", each of version 1.
#include <filesystem>
#include <ostream>

#include "DLVFile_DLV.h"

namespace dlvf::DLVWriter::v1 {

// False without writing when the file has no plug-in magic, its plug-in data is too large for
// a chunk, or the stream is not clear; false too when the stream failed while writing.
bool write(const DLVFile& file, std::ostream& out);

// Writes a temporary file beside the target and renames it over the target, so the old file
// survives any failure; true only when the new file is complete and in place.
bool write(const DLVFile& file, const std::filesystem::path& path);

}  // namespace dlvf::DLVWriter::v1
