// zthost: loads a plug-in bundle as a host does and drives its instances from the command line.
//   zthost <bundle.vst | module.so> [--instances N] [--host-version V]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PluginHost_TOOLS.h"

namespace {

// Takes the high byte first, so 0x41420143 becomes "AB?C": 0x01 is not printable ASCII and turns
// into '?'. The result always has four characters.
std::string fourCC(VstInt32 id) {
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((uint32_t(id) >> shift) & 0xff);
        s.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return s;
}

int usage() {
    std::fprintf(stderr, "usage: zthost <bundle.vst | module.so> [--instances N] [--host-version V]\n");
    return 2;
}

// Whole decimal number in [lo, hi]; false for anything else.
bool parseNumber(const char* text, long lo, long hi, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // An empty string needs its own test, because strtol then stops at the terminator and *end
    // looks like a clean finish. Trailing text such as "4x" fails on *end. An overflowing number
    // comes back clamped to the limits of long, which the ranges used here reject.
    if (!*text || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string path = argv[1];
    long instances = 1;
    ZT::TOOLS::PluginHost::Options options;
    for (int i = 2; i < argc; ++i) {
        long v = 0;
        // A missing, malformed or out-of-range value makes this condition false, so the option
        // ends in usage() and exit code 2.
        if (!std::strcmp(argv[i], "--instances") && i + 1 < argc && parseNumber(argv[i + 1], 1, 64, v)) {
            instances = v;
            ++i;
        } else if (!std::strcmp(argv[i], "--host-version") && i + 1 < argc &&
                   parseNumber(argv[i + 1], 0, 100000, v)) {
            options.versionAnswer = v;
            ++i;
        } else {
            return usage();
        }
    }

    ZT::TOOLS::PluginHost host(options);
    std::string error;
    if (!host.load(path, error)) {
        std::fprintf(stderr, "zthost: cannot load %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::printf("loaded %s\n", host.modulePath().c_str());

    std::vector<AEffect*> effects;
    for (long i = 1; i <= instances; ++i) {
        AEffect* e = host.createInstance();
        if (!e) {
            std::printf("instance %ld: the plug-in made none\n", i);
            // A failed creation doesn't stop the run; the shortfall shows up in the exit code.
            continue;
        }
        std::printf("instance %ld: unique id '%s', %d inputs, %d outputs, %d parameters, %d programs\n", i,
                    fourCC(e->uniqueID).c_str(), e->numInputs, e->numOutputs, e->numParams, e->numPrograms);
        effects.push_back(e);
    }
    // Closes in reverse order of creation. The test runs before the decrement, so the unsigned
    // index ends the loop at zero.
    for (size_t i = effects.size(); i-- > 0;) {
        host.closeInstance(effects[i]);
        std::printf("instance %zu: closed\n", i + 1);
    }
    // Closing leaves the vector's size alone, so it still counts the successful creations: 2 of 3
    // gives 1.
    return effects.size() == size_t(instances) ? 0 : 1;
}
