#include "BundlePath_GP.h"

#include "CurrentDSOHandle_GP.h"

namespace ZT::GP {

const std::filesystem::path& getCurrentBundlePath() {
    static const std::filesystem::path s_path = [] {
        // The reference is kept for the life of the process.
        MACOS::Bundle* bundle = resolveCurrentDSOHandle();
        return bundle ? std::filesystem::path(bundle->bundlePath()) : std::filesystem::path();
    }();
    return s_path;
}

}  // namespace ZT::GP
