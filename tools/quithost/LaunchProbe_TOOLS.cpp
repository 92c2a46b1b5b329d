// A loadable module that starts a program through the platform launcher, as a bundle does when
// it opens a URL or a helper application; the tests unload it while the program still runs.
#include "Launch_LINUX.h"

extern "C" __attribute__((visibility("default"))) int ZTProbeLaunch(const char* path, const char* argument) {
    return ZT::WINSYS::spawnDetached(path, {argument}) ? 1 : 0;
}
