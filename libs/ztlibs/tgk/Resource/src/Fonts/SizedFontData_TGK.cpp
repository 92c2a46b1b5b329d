/*
 * Renders glyphs through FreeType on first request and keeps them in a map. getCharBitmap looks up
 * the key; on a miss it loads the character into the face's glyph slot, takes the metrics and has
 * copyCoverage copy the pixels, since the next load overwrites the slot. The returned glyphs stay
 * owned by the cache and valid until this object is destroyed.
 */
#include "SizedFontData_TGK.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace ZT::TGK::DETAIL {

namespace {

// Coverage bytes of the rendered slot, top row first. Gray bitmaps are copied as they are;
// other pixel modes (a font's monochrome strikes) and bottom-up bitmaps are converted to one
// byte per pixel, full coverage 255.
bool copyCoverage(FT_GlyphSlot slot, CharBitmap& glyph)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.width = int32_t(bitmap.width);
    glyph.rows = int32_t(bitmap.rows);
    glyph.pitch = bitmap.pitch;
    // A blank glyph such as a space succeeds without coverage, so its advance still counts.
    if (bitmap.rows == 0 || bitmap.width == 0 || !bitmap.buffer) {
        glyph.pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
        return true;
    }
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256 && bitmap.pitch >= int(bitmap.width)) {
        // Pitch may exceed width; the padding is copied along so that the rows keep their spacing.
        const size_t bytes = size_t(bitmap.rows) * size_t(bitmap.pitch);
        glyph.coverage.reset(new uint8_t[bytes]);
        std::memcpy(glyph.coverage.get(), bitmap.buffer, bytes);
        return true;
    }
    FT_Bitmap converted;
    FT_Bitmap_Init(&converted);
    if (FT_Bitmap_Convert(slot->library, &bitmap, &converted, 1) != 0 || converted.pitch < int(converted.width)) {
        FT_Bitmap_Done(slot->library, &converted);
        return false;
    }
    // The highest gray level maps to 255: with 16 levels 7 becomes 7 * 255 / 15 = 119, with 2
    // levels 1 becomes 255. The floor of 1 avoids a division by zero.
    const unsigned grays = converted.num_grays > 1 ? converted.num_grays - 1 : 1;
    glyph.width = int32_t(converted.width);
    glyph.rows = int32_t(converted.rows);
    glyph.pitch = converted.pitch;
    const size_t bytes = size_t(converted.rows) * size_t(converted.pitch);
    glyph.coverage.reset(new uint8_t[bytes]);
    for (size_t i = 0; i < bytes; ++i)
        glyph.coverage[i] = uint8_t(std::min(255u, unsigned(converted.buffer[i]) * 255u / grays));
    FT_Bitmap_Done(slot->library, &converted);
    return true;
}

}  // namespace

SizedFontData::SizedFontData(FT_FaceRec_* face, int pixelSize, FT_StreamRec_* streamRecord)
    : m_pFace(face), m_pStreamRecord(streamRecord), m_iPixelSize(pixelSize)
{
}

SizedFontData::~SizedFontData()
{
    m_cache.clear();
    // The face closes its stream through the stream's close callback; the record goes after.
    if (m_pFace)
        FT_Done_Face(m_pFace);
    delete m_pStreamRecord;
}

int SizedFontData::getLineHeight() const
{
    if (!m_pFace || !m_pFace->size)
        return 0;
    // Metrics are in 1/64 pixel: 1184 is 18.5 and gives 18, 1248 is 19.5 and gives 20.
    return int(std::nearbyint(double(m_pFace->size->metrics.height) / 64.0));
}

const CharBitmap* SizedFontData::getCharBitmap(char32_t cp, unsigned hintingMode)
{
    const uint64_t key = cacheKey(cp, hintingMode);
    if (auto it = m_cache.find(key); it != m_cache.end())
        return it->second.get();
    auto glyph = std::make_unique<CharBitmap>();
    // A character the font lacks is no failure in itself: FreeType then loads glyph 0, the font's
    // missing-glyph shape.
    bool loaded = m_pFace && FT_Load_Char(m_pFace, FT_ULong(cp), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0;
    if (loaded) {
        glyph->advance = int32_t(m_pFace->glyph->advance.x);
        glyph->top = m_pFace->glyph->bitmap_top;
        glyph->left = m_pFace->glyph->bitmap_left;
        loaded = copyCoverage(m_pFace->glyph, *glyph);
    }
    if (!loaded) {
        if (cp != U'?')
            return getCharBitmap(U'?', 0);
        // The cached null keeps later calls with this key from trying the load again.
        m_cache[key] = nullptr;
        return nullptr;
    }
    return (m_cache[key] = std::move(glyph)).get();
}

}  // namespace ZT::TGK::DETAIL
