/*
 * Looks up resources in whichever module is current at the call and measures streams by moving
 * their storage position, keeping no state of its own.
 */
#include "ResourceManagerStatic_TGK.h"

#include "AppModule_UIA.h"
#include "IStorage_GP.h"

namespace ZT::TGK::DETAIL {

std::unique_ptr<GP::Stream> ResourceManagerStatic::openResource(unsigned id, const char* type)
{
    UIA::AppModule* module = UIA::AppModule::getCurrentModule();
    if (!module)
        return nullptr;
    return module->getResource(id, type, GP::Endian::eLittleEndian);
}

int64_t ResourceManagerStatic::bytesLeft(GP::Stream& stream)
{
    GP::IStorage* storage = stream.getStorage();
    if (!storage || !storage->isOpen() || storage->getState() == GP::IStorage::eError)
        return -1;
    // Seeking moves the shared position, so it is saved first: at 10 in 50 bytes, the result is
    // 40.
    const int64_t pos = storage->getPos64();
    storage->seek64(0, GP::IStorage::eSeekEnd);
    const int64_t end = storage->getPos64();
    storage->seek64(pos, GP::IStorage::eSeekStart);
    return (pos < 0 || end < pos) ? -1 : end - pos;
}

}  // namespace ZT::TGK::DETAIL
