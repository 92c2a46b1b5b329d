#pragma once
// The process-wide item factory of the repositories.
#include "ItemFactory_SOUND.h"

namespace ZT::SOUND {

class RepositoryFactory : public ItemFactory {
public:
    // Any thread; built on first use.
    static RepositoryFactory* getInstance();
};

}  // namespace ZT::SOUND
