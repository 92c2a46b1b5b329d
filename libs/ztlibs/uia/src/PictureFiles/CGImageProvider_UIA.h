#pragma once
// Pictures handed to the window system. CGImageProvider is a view of a picture's pixels, with
// the layout the window system is to read them in; it copies nothing, so the picture must
// outlive it at the same size. createNSImageFromPicture makes an owned copy.
// Main thread.
#include <cstddef>
#include <cstdint>

#include "Image_LINUX.h"

namespace ZT::UIA {
class Picture;
}

namespace ZT::UIA::DETAIL {

class CGImageProvider {
public:
    // How the alpha byte of each 32-bit little-endian pixel (B, G, R, A in memory) is read.
    enum eAlphaInfo : uint32_t {
        eAlphaNoneSkipFirst = 0,     // picture without the alpha flag: alpha ignored, opaque
        eAlphaPremultipliedFirst,    // alpha flag, and the caller asked for premultiplied
        eAlphaFirst,                 // alpha flag, straight alpha
    };

    CGImageProvider(const Picture& picture, bool premultiplied);
    CGImageProvider(const CGImageProvider&) = delete;
    CGImageProvider& operator=(const CGImageProvider&) = delete;

    int getWidth() const { return m_iWidth; }
    int getHeight() const { return m_iHeight; }
    size_t getRowBytes() const { return m_iRowBytes; }
    size_t getByteCount() const { return m_iRowBytes * size_t(m_iHeight); }
    const uint8_t* getData() const { return m_pData; }
    eAlphaInfo getAlphaInfo() const { return m_eAlphaInfo; }

private:
    int m_iWidth;
    int m_iHeight;
    size_t m_iRowBytes;
    const uint8_t* m_pData;
    eAlphaInfo m_eAlphaInfo;
};

// An image of the picture's size holding its pixels as the provider's layout describes them:
// opaque for a picture without alpha, premultiplied (rounded) when asked.
WINSYS::Image createNSImageFromPicture(const Picture& picture, bool premultiplied);

}  // namespace ZT::UIA::DETAIL
