#pragma once
// The application identity: name (default title of message boxes) and four-character signature.
#include "FileTypeMacMagic_GP.h"

namespace ZT::GP {

class Application {
public:
    // Main thread, during start-up. Copies at most 256 bytes and zero-fills the rest of the
    // buffer; a name of 256 bytes or more is cut to 255 so the buffer stays terminated.
    static void setName(const char* name);
    static void setSignature(FileTypeMacMagic signature) { s_appSignature = signature; }
    static const char* getName() { return s_pAppName; }
    static FileTypeMacMagic getSignature() { return s_appSignature; }

    static char s_pAppName[256];
    static inline FileTypeMacMagic s_appSignature = makeMacMagic('?', '?', '?', '?');
};

}  // namespace ZT::GP
