/*
 * Opens a font file and lets FreeType pull bytes from it on demand. create hangs an open file
 * stream on a heap-allocated stream record; FreeType calls readFont for data and closeFont when
 * the face goes. On success the face and the record pass to the SizedFontData, and the file stays
 * open as long as that lives, because glyphs are read when they are first rendered.
 */
#include "SystemFontDataManager_TGK.h"

#include <filesystem>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FileStream_GP.h"
#include "FontDataManager_TGK.h"

namespace ZT::TGK::DETAIL {

namespace {

GP::FileStream* fileOf(FT_Stream record) { return static_cast<GP::FileStream*>(record->descriptor.pointer); }

// Reads count bytes at offset. A count of 0 is a seek, for which FreeType takes a non-zero
// result as the failure.
unsigned long readFont(FT_Stream record, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    GP::FileStream* file = fileOf(record);
    GP::IStorage* storage = file ? file->getStorage() : nullptr;
    if (!storage)
        return count == 0 ? 1 : 0;
    storage->seek64(int64_t(offset), GP::IStorage::eSeekStart);
    // The outcome of the seek is judged by the state; standing at the end is still a valid
    // position.
    const GP::IStorage::eState state = storage->getState();
    if (state != GP::IStorage::eOpen && state != GP::IStorage::eAtEnd)
        return count == 0 ? 1 : 0;
    if (count == 0)
        return 0;
    // A count shorter than requested tells FreeType that the read failed.
    return static_cast<unsigned long>(storage->read(buffer, size_t(count)));
}

void closeFont(FT_Stream record)
{
    delete fileOf(record);
    // The null marks the file as gone, so the cleanup in create does not delete it a second time.
    record->descriptor.pointer = nullptr;
}

}  // namespace

std::unique_ptr<SizedFontData> SystemFontDataManager::create(const SystemFontHandle& handle, int pixelSize)
{
    FT_Library library = FontDataManager::getFreeTypeLibrary();
    if (!library || pixelSize < 1)
        return nullptr;
    auto file = std::make_unique<GP::FileStream>();
    if (!file->m_fileStorage.open(std::filesystem::path(handle.path), GP::IStorage::eRead, GP::IStorage::eNoLock))
        return nullptr;
    file->m_fileStorage.seek64(0, GP::IStorage::eSeekEnd);
    const int64_t length = file->m_fileStorage.getPos64();
    file->m_fileStorage.seek64(0, GP::IStorage::eSeekStart);
    if (length <= 0)
        return nullptr;

    auto* record = new FT_StreamRec{};
    record->size = static_cast<unsigned long>(length);
    // From here the record owns the file and closeFont deletes it.
    record->descriptor.pointer = file.release();
    record->read = readFont;
    record->close = closeFont;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = record;
    FT_Face face = nullptr;
    const bool ok = FT_Open_Face(library, &args, 0, &face) == 0 && FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 &&
                    FT_Set_Pixel_Sizes(face, FT_UInt(pixelSize), 0) == 0;
    if (!ok) {
        if (face)
            FT_Done_Face(face);  // closes the stream
        // Still set when FreeType did not run the close callback. The record is freed last because
        // closeFont writes to it.
        if (record->descriptor.pointer)
            closeFont(record);
        delete record;
        return nullptr;
    }
    return std::make_unique<SizedFontData>(face, pixelSize, record);
}

}  // namespace ZT::TGK::DETAIL
