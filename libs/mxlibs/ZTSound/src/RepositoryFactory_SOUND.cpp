#include "RepositoryFactory_SOUND.h"

namespace ZT::SOUND {

RepositoryFactory* RepositoryFactory::getInstance() {
    static RepositoryFactory s_instance;
    return &s_instance;
}

}  // namespace ZT::SOUND
