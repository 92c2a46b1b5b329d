#pragma once
// A FreeType face opened at one pixel size, with its cache of rendered glyphs. Glyphs are
// rendered once per code point and hinting mode and kept until the face goes. Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "CharBitmap_TGK.h"

struct FT_FaceRec_;
struct FT_StreamRec_;

namespace ZT::TGK::DETAIL {

class SizedFontData {
public:
    // Takes the face and, for a face opened through stream callbacks, its stream record.
    explicit SizedFontData(FT_FaceRec_* face = nullptr, int pixelSize = 0, FT_StreamRec_* streamRecord = nullptr);
    SizedFontData(const SizedFontData&) = delete;
    SizedFontData& operator=(const SizedFontData&) = delete;
    virtual ~SizedFontData();

    // The glyph of cp, or null. A code point FreeType cannot load gives the glyph of '?'
    // (looked up again each time); null when '?' fails too.
    const CharBitmap* getCharBitmap(char32_t cp, unsigned hintingMode);

    FT_FaceRec_* getFace() const { return m_pFace; }
    int getPixelSize() const { return m_iPixelSize; }
    // The face's line height in whole pixels (rounded to nearest, ties to even).
    int getLineHeight() const;
    size_t getCachedGlyphCount() const { return m_cache.size(); }

private:
    // Code point in the low 32 bits and the hinting mode above, so no two code points share a
    // key.
    static uint64_t cacheKey(char32_t cp, unsigned hintingMode) { return uint64_t(cp) | uint64_t(hintingMode) << 32; }

    FT_FaceRec_* m_pFace = nullptr;
    FT_StreamRec_* m_pStreamRecord = nullptr;
    int32_t m_iPixelSize = 0;
    std::map<uint64_t, std::unique_ptr<CharBitmap>> m_cache;
};

}  // namespace ZT::TGK::DETAIL
