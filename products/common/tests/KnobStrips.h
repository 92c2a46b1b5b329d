#pragma once
// Test support for the products' knob strips: an open editor painted whole into a picture, and
// the checks that a knob in that render shows the frame of its strip that its position selects,
// with its pointer where the position puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "EditorUIA_AB.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "Region_GP.h"
#include "SelectorControl_TGK.h"

namespace ZT::EFK::TEST {

// The products' strips: 101 frames of 40 x 40, the pointer turning clockwise through 300
// degrees from lower left, 4 to 12 pixels from the knob's centre.
constexpr unsigned kKnobFrames = 101;
constexpr int kKnobSize = 40;
// A strip's entry in the editor's picture table: no alpha, frames stacked top to bottom, 101 of
// them, not resizable, no fixed borders.
inline const std::vector<uint8_t> kKnobStripEntry = {
    1, 0, 0, 0,  0,  1, 0, 0, 0,  101, 0, 0, 0,  0, 0, 0, 0,
    0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};

// The records of a little-endian resource container file by (type, id): a 24-byte header, then
// U32 type, U32 id, U32 size and the data. Empty for a file that is not one.
using ContainerRecords = std::map<std::pair<std::string, uint32_t>, std::vector<uint8_t>>;
inline ContainerRecords readContainer(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
    };
    ContainerRecords records;
    if (d.size() < 24 || std::string(d.begin(), d.begin() + 15) != "#ZT#RsrcContnr#" || u32(16) != 0x72737263)
        return records;
    for (size_t at = 24; at + 12 <= d.size();) {
        const uint32_t type = u32(at), id = u32(at + 4), size = u32(at + 8);
        if (size > d.size() - at - 12) return {};
        const std::string name{char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
        records.emplace(std::make_pair(name, id), std::vector<uint8_t>(d.begin() + long(at + 12),
                                                                        d.begin() + long(at + 12 + size)));
        at += 12 + size;
    }
    return records;
}

// The entries of a picture table record (U32 version 3, S32 count, then U32 id and the 33-byte
// attribute record of each), by id; empty for a table of another form.
inline std::map<uint32_t, std::vector<uint8_t>> pictureTableEntries(const std::vector<uint8_t>& table) {
    std::map<uint32_t, std::vector<uint8_t>> entries;
    if (table.size() < 8) return entries;
    auto u32 = [&](size_t at) {
        return uint32_t(table[at]) | uint32_t(table[at + 1]) << 8 | uint32_t(table[at + 2]) << 16 |
               uint32_t(table[at + 3]) << 24;
    };
    const uint32_t count = u32(4);
    if (u32(0) != 3 || table.size() != 8 + size_t(count) * 37) return entries;
    for (size_t i = 0, at = 8; i < count; ++i, at += 37)
        entries[u32(at)] = std::vector<uint8_t>(table.begin() + long(at + 4), table.begin() + long(at + 37));
    return entries;
}

// A picture file as the toolkit's picture manager reads it.
inline bool readPicture(std::vector<uint8_t> file, ZT::UIA::Picture& picture) {
    ZT::GP::MemoryStream s;
    s.m_storage.init(ZT::GP::IStorage::eRead, file.data(), file.size());
    return picture.readDetect(s, ZT::UIA::PictureProperties::eOrientation(0), true);
}

// The container holds each strip as a PNG of one column of frames, named in the editor's
// picture table 1 with its frame count beside the framework's own entries.
inline void expectStripsInContainer(const std::filesystem::path& path, std::initializer_list<uint32_t> strips) {
    const ContainerRecords records = readContainer(path);
    ASSERT_FALSE(records.empty()) << path;
    const auto table = records.find({"PM  ", 1});
    ASSERT_NE(table, records.end());
    const std::map<uint32_t, std::vector<uint8_t>> entries = pictureTableEntries(table->second);
    EXPECT_GT(entries.size(), strips.size());
    const std::vector<uint8_t> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (uint32_t id : strips) {
        SCOPED_TRACE(id);
        ASSERT_EQ(entries.count(id), 1u);
        EXPECT_EQ(entries.at(id), kKnobStripEntry);
        const auto file = records.find({"XTGA", id});
        ASSERT_NE(file, records.end());
        ASSERT_GE(file->second.size(), pngSignature.size());
        EXPECT_EQ(std::vector<uint8_t>(file->second.begin(), file->second.begin() + 8), pngSignature);
        ZT::UIA::Picture strip;
        ASSERT_TRUE(readPicture(file->second, strip));
        EXPECT_EQ(strip.getWidth(), kKnobSize);
        EXPECT_EQ(strip.getHeight(), kKnobSize * int(kKnobFrames));
        EXPECT_FALSE(strip.hasAlphaChannel());
    }
}

inline bool renderEditor(ZT::AB::EditorUIA& editor, ZT::UIA::Picture& out) {
    const ZT::GP::Point size = editor.getSize();
    if (!out.setSize(size.x, size.y, false)) return false;
    out.clear(0);
    const ZT::GP::Region region(ZT::GP::Rect(0, 0, size.x, size.y));
    editor.paint(out, region, ZT::AB::EditorUIA::ePaintAll);
    return true;
}

// The knob's rectangle in the render.
inline ZT::GP::Rect windowRect(ZT::TGK::Control& knob) {
    ZT::GP::Rect r = knob.getPosition();
    knob.translateRectToWindow(r);
    return r;
}

// Pixels of the knob's rectangle in the render that differ from frame `frame` of its strip;
// `first` names the first one (x, y).
inline size_t frameDifferences(const ZT::UIA::Picture& render, const ZT::GP::Rect& at,
                               const ZT::UIA::Picture& strip, unsigned frame, std::string& first) {
    const int w = int(strip.getAnimationWidth()), h = int(strip.getAnimationHeight());
    size_t differences = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t shown = render.getPixelUC(at.left + x, at.top + y) & 0xFFFFFF;
            const uint32_t want = strip.getPixelUC(x, int(frame) * h + y) & 0xFFFFFF;
            if (shown != want && differences++ == 0) {
                first = std::to_string(x);
                first += ", ";
                first += std::to_string(y);
            }
        }
    return differences;
}

// The pixel 9 pixels from the knob's centre in the direction its pointer takes at `position`:
// the middle of the pointer there, bright in every channel.
inline bool pointerAt(const ZT::UIA::Picture& render, const ZT::GP::Rect& at, double position) {
    constexpr double kPi = 3.14159265358979323846;
    const double angle = (position * 300.0 - 150.0) * kPi / 180.0;
    const int x = at.left + int(std::floor(kKnobSize / 2.0 + 9.0 * std::sin(angle)));
    const int y = at.top + int(std::floor(kKnobSize / 2.0 - 9.0 * std::cos(angle)));
    const uint32_t p = render.getPixelUC(x, y);
    return ((p >> 16) & 0xFF) >= 0xD0 && ((p >> 8) & 0xFF) >= 0xD0 && (p & 0xFF) >= 0xD0;
}

// A knob of an open editor, with the name failures give it.
struct NamedKnob {
    const char* id;
    ZT::TGK::SelectorControl* knob;
};

// At the ends and the middle of the travel (frames 0, 50 and 100), with every knob's parameter
// set there by setAll(value) and the view brought up to date by refresh(): each knob sits at the
// value, and the render shows the strip frame it selects, with its pointer there and at none of
// the other values' places.
template <class SetAll, class Refresh>
void expectKnobsDrawTheFrameOfTheirValue(ZT::AB::EditorUIA& editor, const std::vector<NamedKnob>& knobs,
                                         SetAll setAll, Refresh refresh) {
    const struct {
        float value;
        unsigned frame;
    } kCases[] = {{0.0f, 0}, {0.5f, 50}, {1.0f, 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.value);
        setAll(c.value);
        refresh();
        ZT::UIA::Picture render;
        ASSERT_TRUE(renderEditor(editor, render));
        for (const NamedKnob& k : knobs) {
            SCOPED_TRACE(k.id);
            ASSERT_NEAR(k.knob->getPositionValue(), c.value, 1e-6f);
            const ZT::GP::Rect at = windowRect(*k.knob);
            std::string first;
            EXPECT_EQ(frameDifferences(render, at, *k.knob->getSliderPicture(), c.frame, first), 0u) << first;
            for (const auto& other : kCases)
                EXPECT_EQ(pointerAt(render, at, other.value), other.value == c.value) << "pointer at " << other.value;
        }
    }
}

// A knob draws from one of the products' strips and keeps the size the form gives it; the strip,
// or null when it has none.
inline const ZT::UIA::Picture* expectKnobOnStrip(const ZT::TGK::SelectorControl& knob) {
    EXPECT_TRUE(knob.isStripMode());
    const ZT::UIA::Picture* strip = knob.getSliderPicture();
    EXPECT_NE(strip, nullptr);
    if (strip == nullptr) return nullptr;
    EXPECT_EQ(strip->getNumAnimations(), kKnobFrames);
    EXPECT_EQ(strip->getAnimationWidth(), unsigned(kKnobSize));
    EXPECT_EQ(strip->getAnimationHeight(), unsigned(kKnobSize));
    EXPECT_EQ(knob.getPosition().right - knob.getPosition().left, kKnobSize);
    EXPECT_EQ(knob.getPosition().bottom - knob.getPosition().top, kKnobSize);
    return strip;
}

}  // namespace ZT::EFK::TEST
