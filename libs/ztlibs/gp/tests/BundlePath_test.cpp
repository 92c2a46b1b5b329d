#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "BundlePath_GP.h"

TEST(BundlePath, IsTheFolderOfTheModuleHoldingThisCodeAndStaysTheSame) {
    // A test executable is not laid out as a bundle: it is its own bundle, in its folder.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path& first = ZT::GP::getCurrentBundlePath();
    EXPECT_EQ(first, exe.parent_path());
    EXPECT_EQ(&ZT::GP::getCurrentBundlePath(), &first);
}
