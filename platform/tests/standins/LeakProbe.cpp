// Leaks for the leak checker to find or not: "driver <path> keep|unload" loads the driver, starts
// it (it leaks) and closes it, with or without keeping the modules it brought loaded; "own" leaks
// from this program's own code.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "LoadedModules_LINUX.h"

char* volatile g_sink;

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "own") == 0) {
        g_sink = new char[128];
        g_sink = nullptr;
        return 0;
    }
    if (argc != 4 || std::strcmp(argv[1], "driver") != 0) return 2;
    const ZT::MACOS::LoadedModules before;
    void* driver = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    if (!driver) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    auto start = reinterpret_cast<void (*)()>(dlsym(driver, "zt_leaky_driver_start"));
    if (!start) return 3;
    start();
    if (std::strcmp(argv[3], "keep") == 0) before.keepNewOnesLoaded();
    dlclose(driver);
    return 0;
}
