#pragma once
#include <filesystem>

namespace ZT::GP {

// The folder of the plug-in bundle that holds this code, computed on first use (any thread)
// and kept for the life of the process; empty when the module cannot be found. Linux keeps
// names as they are, so the path is not renormalised.
const std::filesystem::path& getCurrentBundlePath();

}  // namespace ZT::GP
