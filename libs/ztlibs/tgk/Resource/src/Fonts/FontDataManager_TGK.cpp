/*
 * Loads whole font files into memory and keeps one FreeType library running while a counted
 * manager exists. Constructor and destructor move the shared count, and createAndInitResource
 * copies a resource into a FontData. The count and the library pointer are plain statics without a
 * lock.
 */
#include "FontDataManager_TGK.h"

#include <new>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "AppModule_UIA.h"

namespace ZT::TGK::DETAIL {

namespace {
FT_Library s_library = nullptr;
int s_iLibraryUsers = 0;
}  // namespace

FontDataManager::FontDataManager()
{
    // The library is started only at a count of 0. A failed start leaves the count at 0, so the
    // next manager tries again.
    if (s_iLibraryUsers == 0 && FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        return;
    }
    ++s_iLibraryUsers;
    m_bLibraryUser = true;
}

FontDataManager::~FontDataManager()
{
    deInit();
    // A manager whose start of the library failed never counted itself.
    if (m_bLibraryUser && --s_iLibraryUsers == 0) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
    }
}

FT_LibraryRec_* FontDataManager::getFreeTypeLibrary() { return s_library; }

int FontDataManager::getFreeTypeUsers() { return s_iLibraryUsers; }

std::unique_ptr<FontData> FontDataManager::createAndInitResource(ResourceEntry<FontData>&, unsigned id, bool) const
{
    auto data = std::make_unique<FontData>();
    if (!UIA::AppModule::getCurrentModule())
        return data;
    std::unique_ptr<GP::Stream> stream = openResource(id, getResourceType());
    if (!stream)
        return data;
    GP::IStorage* storage = stream->getStorage();
    if (!storage)
        return nullptr;
    storage->seek64(0, GP::IStorage::eSeekEnd);
    const int64_t length = storage->getPos64();
    storage->seek64(0, GP::IStorage::eSeekStart);
    // The limit, 64 << 20 = 67108864 bytes, also keeps the cast to int32_t below in range.
    if (length < 0 || length > kMaxFontBytes)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length == 0 ? 1 : size_t(length)]);
    if (!bytes)
        return nullptr;
    if (length > 0 && storage->read(bytes.get(), size_t(length)) != size_t(length))
        return nullptr;
    data->setBytes(std::move(bytes), int32_t(length));
    return data;
}

}  // namespace ZT::TGK::DETAIL
