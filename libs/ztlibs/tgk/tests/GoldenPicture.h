#pragma once
// A headless render against its golden PNG in the test data folder, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Picture_UIA.h"
#include "PngFile_LINUX.h"

namespace ZT::TGK::TEST {

inline void expectGolden(const UIA::Picture& picture, const char* name)
{
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/" + name;
    std::string message;
    EXPECT_TRUE(WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(picture.getData()), picture.getWidth(),
                                       picture.getHeight(), size_t(picture.getWidth()) * 4, message))
        << message;
}

}  // namespace ZT::TGK::TEST
