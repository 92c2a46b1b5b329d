#include "IStorage_GP.h"

namespace ZT::GP {

IStorage::~IStorage() = default;

}  // namespace ZT::GP
