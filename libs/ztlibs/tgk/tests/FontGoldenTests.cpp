// A line of text in DejaVu Sans at 10 and 12 pixels under both compositing rules, kept as
// golden images. The glyphs come from Debian's FreeType, so a FreeType update may change them:
// after checking such a change (or a deliberate change of the text drawing), regenerate with
// ZT_UPDATE_GOLDENS=1 zt_tgk_tests --gtest_filter='FontGolden*' and review the PNGs.
#include <string>

#include "FontManager_TGK.h"
#include "PngFile_LINUX.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

using UIA::Picture;

class FontGolden : public ResourceTest {
protected:
    void expectGolden(int pixelHeight, bool legacy)
    {
        FontRecord r;
        r.pixelHeight = pixelHeight;
        r.textColor = 0xFF1A2B6C;
        r.selectionBG = 0xFF9CC8F0;
        r.selectedTextColor = 0xFFFFFFFF;
        addDejaVu(1);
        add("FNT ", 1, r.bytes());
        add("FM  ", 1, tableRecord(3, {}));
        install();
        ResourceManager rm;
        ASSERT_TRUE(rm.init(0, 1));
        Font* font = rm.getFontManager()->allocResource(1, false);
        ASSERT_NE(font, nullptr);
        const int line = font->getCharHeight();
        Picture p;
        ASSERT_TRUE(p.setSize(300, 3 * line + 4, false));
        p.setUseLegacyAlphaCompositing(legacy);
        fillPicture(p, [](int x, int) { return 0xFFF4F0E8u - uint32_t(x / 30) * 0x00010101u; });
        font->draw(p, 2, 1, 296, line, "Sphinx of black quartz, judge my vow! 0123456789");
        font->draw(p, 2, line + 2, 120, line, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 12,50 \xC2\xB1 \xCE\xA9");
        const std::string text = "Select (this) & {that}; tab\there";
        const int selectedFrom = font->getStringWidth(text.c_str(), 7);
        const int selectedTo = font->getStringWidth(text.c_str(), 13);
        font->draw(p, 2, 2 * line + 3, 296, line, text.c_str());
        font->drawSelected(p, 2 + selectedFrom, 2 * line + 3, selectedTo - selectedFrom, line, text.c_str() + 7);
        font->drawCursor(p, 2 + font->getStringWidth(text.c_str(), -1), 2 * line + 3);
        const std::string path = std::string(ZT_TEST_DATA_DIR) + "/font_dejavu" + std::to_string(pixelHeight) +
                                 (legacy ? "_legacy.png" : "_exact.png");
        std::string message;
        EXPECT_TRUE(WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(p.getData()), p.getWidth(),
                                           p.getHeight(), size_t(p.getWidth()) * 4, message))
            << message;
        rm.deInit();
    }
};

TEST_F(FontGolden, DejaVuSans10WithTheLegacyRule) { expectGolden(10, true); }
TEST_F(FontGolden, DejaVuSans10WithTheExactRule) { expectGolden(10, false); }
TEST_F(FontGolden, DejaVuSans12WithTheLegacyRule) { expectGolden(12, true); }
TEST_F(FontGolden, DejaVuSans12WithTheExactRule) { expectGolden(12, false); }

}  // namespace
}  // namespace ZT::TGK::TEST
