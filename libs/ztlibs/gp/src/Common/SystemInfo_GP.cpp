#include "SystemInfo_GP.h"

namespace ZT::GP {

bool SystemInfo::init() {
    return true;
}

bool SystemInfo::deInit() {
    return true;
}

}  // namespace ZT::GP
