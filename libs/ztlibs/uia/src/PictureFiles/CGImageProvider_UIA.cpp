#include "CGImageProvider_UIA.h"

#include "Picture_UIA.h"
#include "PixelBlend_UIA.h"

namespace ZT::UIA::DETAIL {

CGImageProvider::CGImageProvider(const Picture& picture, bool premultiplied)
    : m_iWidth(picture.getWidth()),
      m_iHeight(picture.getHeight()),
      m_iRowBytes((size_t(picture.getWidth()) * 32 + 7) / 8),
      m_pData(reinterpret_cast<const uint8_t*>(picture.getData())),
      m_eAlphaInfo(!picture.hasAlphaChannel() ? eAlphaNoneSkipFirst
                   : premultiplied            ? eAlphaPremultipliedFirst
                                              : eAlphaFirst)
{
}

WINSYS::Image createNSImageFromPicture(const Picture& picture, bool premultiplied)
{
    const CGImageProvider provider(picture, premultiplied);
    WINSYS::Image image;
    image.width = provider.getWidth();
    image.height = provider.getHeight();
    image.premultiplied = provider.getAlphaInfo() == CGImageProvider::eAlphaPremultipliedFirst;
    const size_t count = size_t(image.width) * size_t(image.height);
    const uint32_t* src = picture.getData();
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = src[i];
        switch (provider.getAlphaInfo()) {
        case CGImageProvider::eAlphaNoneSkipFirst:
            image.pixels[i] = p | 0xFF000000u;
            break;
        case CGImageProvider::eAlphaFirst:
            image.pixels[i] = p;
            break;
        case CGImageProvider::eAlphaPremultipliedFirst: {
            const uint32_t a = p >> 24;
            image.pixels[i] = a << 24 | div255Round(((p >> 16) & 0xFF) * a) << 16 |
                              div255Round(((p >> 8) & 0xFF) * a) << 8 | div255Round((p & 0xFF) * a);
            break;
        }
        }
    }
    return image;
}

}  // namespace ZT::UIA::DETAIL
