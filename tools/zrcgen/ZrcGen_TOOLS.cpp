// Builds a resource container (.zrc) from a readable resource source: TrueType data, pictures
// drawn from simple shapes, picture and font tables, TrueType font records and forms of labels
// and switches written by the toolkit's own classes, so every record is in the form the
// toolkit reads.
//
//   ztzrcgen --source <file.txt> [--source <file.txt>...] --out <file.zrc>
//
// Several sources go into one container in the order given (the framework's resources, then a
// product's view).
//
// Source lines (# starts a comment; strings in double quotes; colours 0xAARRGGBB):
//   truetype <id> <font file>
//   picture <id> <width> <height> fill <colour> [border <colour>] [arrow <colour>] [alpha]
//     [stretch <edge>]   (alpha: drawn blended by its alpha channel; stretch: resizable both ways
//                        with edges of that many pixels kept, as a panel's stretched picture is)
//   knob <id> <size> <frames> [sweep <degrees>] [origin <position>] back <colour> track <colour>
//        arc <colour> rim <colour> body <colour> pointer <colour>
//   pictures <table id> <picture id>...
//   font <id> <truetype id> <pixel height> <text colour>
//   fonts <table id> <font id>...
//   form <id> <width> <height> [colour <colour>]
//     label <id> <left> <top> <width> <height> [options]
//     switch <id> <left> <top> <width> <height> [options] [toggle]
//     textedit <id> <left> <top> <width> <height> [options]
//     selector <id> <left> <top> <width> <height> [options]   (the framework's knob)
//     efkswitch <id> <left> <top> <width> <height> [options] [toggle]   (the framework's switch)
//     buttonmenu <id> <left> <top> <width> <height> [options]   (a push button with a popup menu
//                                                               its form fills in code)
//   end
// Control options: font <id>, colour <colour>, text "<text>", align <0|1|2>, picture <id>;
// a selector also takes range <minimum> <maximum> (0 1 unless given; a range of whole numbers
// without steps of its own steps at every whole number, as whole-number parameters do), steps
// <n> and strip <knob id> (drawn as the frame of that strip that matches its position); any
// control takes class "<name>" (the class a reader creates).
//
// A knob is a strip of <frames> square frames stacked top to bottom (KnobStrip_TOOLS.h), stored
// as a PNG; the picture tables give it its frame count. A table id named again, also in a later
// source, adds entries to that table: a product's pictures join the framework's table 1, which
// the editor's forms read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Control_TGK.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "KnobStrip_TOOLS.h"
#include "LabelControl_TGK.h"
#include "MemoryStream_GP.h"
#include "PanelItem_TGK.h"
#include "PictureProperties_UIA.h"
#include "Picture_UIA.h"
#include "PngFile_LINUX.h"
#include "ResourceContainerWriter_UIA.h"
#include "SwitchControl_TGK.h"
#include "ControlClasses_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "TextEditControl_TGK.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ZT::TGK::DETAIL::PanelItem;

struct WriteStream : ZT::GP::MemoryStream {
    WriteStream()
    {
        m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(256), size_t(4096));
        setByteOrder(ZT::GP::Endian::eLittleEndian);
    }
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
};

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whitespace-separated words; a double-quoted word may hold spaces and \" or \\.
std::vector<std::string> splitWords(const std::string& line, int lineNo)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '#')
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    word += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    word += line[i++];
                }
            }
            if (!closed)
                throw SourceError("line " + std::to_string(lineNo) + ": unterminated string");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

class Words {
public:
    Words(std::vector<std::string> words, int lineNo) : m_words(std::move(words)), m_iLine(lineNo) {}
    bool empty() const { return m_iNext >= m_words.size(); }
    std::string next()
    {
        if (empty())
            fail("missing value");
        return m_words[m_iNext++];
    }
    long long number()
    {
        const std::string w = next();
        try {
            size_t used = 0;
            const long long v = std::stoll(w, &used, 0);
            if (used != w.size())
                fail("not a number: " + w);
            return v;
        } catch (const std::logic_error&) {
            fail("not a number: " + w);
        }
        return 0;
    }
    double real()
    {
        const std::string w = next();
        try {
            size_t used = 0;
            const double v = std::stod(w, &used);
            if (used != w.size())
                fail("not a number: " + w);
            return v;
        } catch (const std::logic_error&) {
            fail("not a number: " + w);
        }
        return 0.0;
    }
    uint32_t u32() { return uint32_t(number()); }
    int32_t s32() { return int32_t(number()); }
    int line() const { return m_iLine; }
    [[noreturn]] void fail(const std::string& what) const
    {
        throw SourceError("line " + std::to_string(m_iLine) + ": " + what);
    }

private:
    std::vector<std::string> m_words;
    size_t m_iNext = 0;
    int m_iLine;
};

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SourceError("cannot read " + path.string());
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How a picture's table entry describes it.
struct PictureLook {
    bool alpha = false;
    int32_t stretchEdge = -1;  // -1: not resizable
};

Bytes pictureFile(Words& w, PictureLook& look)
{
    const int width = w.s32();
    const int height = w.s32();
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        w.fail("picture size out of range");
    uint32_t fill = 0, border = 0, arrow = 0;
    bool hasBorder = false, hasArrow = false, alpha = false;
    while (!w.empty()) {
        const std::string key = w.next();
        if (key == "fill")
            fill = w.u32();
        else if (key == "border")
            border = w.u32(), hasBorder = true;
        else if (key == "arrow")
            arrow = w.u32(), hasArrow = true;
        else if (key == "alpha")
            alpha = true;
        else if (key == "stretch")
            look.stretchEdge = w.s32();
        else
            w.fail("unknown picture option " + key);
    }
    ZT::UIA::Picture picture;
    if (!picture.setSize(width, height, false))
        w.fail("picture cannot be made");
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = fill;
            if (hasBorder && (x == 0 || y == 0 || x == width - 1 || y == height - 1))
                c = border;
            // A right-pointing triangle filling the picture's height.
            if (hasArrow && 2 * x * height <= width * std::min(2 * y + 1, 2 * (height - y) - 1))
                c = arrow;
            picture.getData()[size_t(y) * size_t(width) + size_t(x)] = c;
        }
    }
    if (look.stretchEdge < -1 || 2 * look.stretchEdge >= std::min(width, height))
        w.fail("stretch edge out of range");
    look.alpha = alpha;
    picture.setAlphaChannel(alpha);
    WriteStream out;
    picture.writeTGA(out, ZT::UIA::PictureProperties::eOrientation(0));
    return out.bytes();
}

// A knob strip as a PNG of opaque pixels; its frame count for the picture tables.
Bytes knobFile(Words& w, uint32_t& frames)
{
    ZT::TOOLS::KnobStyle style;
    style.size = w.s32();
    style.frames = w.s32();
    if (style.size < 8 || style.size > 512 || style.frames < 2 || style.frames > 1000)
        w.fail("knob size or frame count out of range");
    std::set<std::string> colours;
    while (!w.empty()) {
        const std::string key = w.next();
        if (key == "sweep")
            style.sweepDegrees = w.real();
        else if (key == "origin")
            style.arcOrigin = w.real();
        else if (key == "back")
            style.back = w.u32();
        else if (key == "track")
            style.track = w.u32();
        else if (key == "arc")
            style.arc = w.u32();
        else if (key == "rim")
            style.rim = w.u32();
        else if (key == "body")
            style.body = w.u32();
        else if (key == "pointer")
            style.pointer = w.u32();
        else
            w.fail("unknown knob option " + key);
        colours.insert(key);
    }
    for (const char* needed : {"back", "track", "arc", "rim", "body", "pointer"})
        if (colours.count(needed) == 0)
            w.fail(std::string("knob without ") + needed);
    const std::vector<uint32_t> pixels = ZT::TOOLS::renderKnobStrip(style);
    if (pixels.empty())
        w.fail("knob sweep or origin out of range");
    Bytes png;
    const int height = style.size * style.frames;
    if (!ZT::WINSYS::encodePNG(reinterpret_cast<const uint8_t*>(pixels.data()), style.size, height,
                               size_t(style.size) * 4, false, png))
        w.fail("knob picture cannot be encoded");
    frames = uint32_t(style.frames);
    return png;
}

// The 33-byte picture attribute record of a picture table entry.
Bytes pictureEntry(const PictureLook& look, uint32_t frames)
{
    WriteStream out;
    out.writeU32(1);
    out.writeU8(look.alpha ? 1 : 0);
    out.writeU32(1);  // frames stacked top to bottom
    out.writeU32(frames);  // 0: the whole picture is one frame
    const bool stretch = look.stretchEdge >= 0;
    out.writeU32(stretch ? 3 : 0);  // resizable vertically and horizontally, or not
    for (int i = 0; i < 4; ++i)
        out.writeS32(stretch ? look.stretchEdge : 0);  // fixed top, bottom, left, right
    return out.bytes();
}

Bytes table(const std::vector<std::pair<uint32_t, Bytes>>& entries)
{
    WriteStream out;
    out.writeU32(3);
    out.writeS32(int32_t(entries.size()));
    for (const auto& [id, record] : entries) {
        out.writeU32(id);
        for (uint8_t b : record)
            out.writeU8(b);
    }
    return out.bytes();
}

// A "FNT " record of a TrueType font, version 3.
Bytes fontRecord(uint32_t dataId, int32_t height, uint32_t textColour)
{
    WriteStream out;
    out.writeU32(3);           // version
    out.writeU32(2);           // TrueType
    for (int i = 0; i < 6; ++i)
        out.writeU32(0);       // no picture sources, no cursor picture
    out.writeU32(0xFFFFFFFF);  // selection background
    out.writeU32(textColour);  // cursor
    out.writeU32(dataId);
    out.writeS32(height);
    out.writeU32(textColour);
    out.writeU32(0);           // selected text in the text colour
    out.writeU32(3);           // width rounding
    out.writeU32(3);           // hinting
    return out.bytes();
}

// What the sources compile to, written when the last source is read: resources in the order
// they were first named, picture and font tables with every entry any source gave them.
struct Container {
    struct Resource {
        std::string type;
        uint32_t id;
        Bytes data;
        std::vector<uint32_t> entries;  // tables: the entries' ids
    };
    std::vector<Resource> resources;
    std::map<uint32_t, uint32_t> knobFrames;  // picture id -> frame count
    std::map<uint32_t, PictureLook> looks;     // picture id -> how its table entries show it
    std::set<uint32_t> pictures;
    std::vector<std::pair<uint32_t, std::string>> strips;  // knob ids selectors name, and where

    Resource* find(const std::string& type, uint32_t id)
    {
        for (Resource& r : resources)
            if (r.type == type && r.id == id)
                return &r;
        return nullptr;
    }

    void write(ZT::UIA::ResourceContainerWriter& writer) const
    {
        for (const auto& [id, where] : strips) {
            if (knobFrames.count(id) == 0)
                throw SourceError(where + ": strip " + std::to_string(id) + " is not a knob");
        }
        for (const Resource& r : resources) {
            if (r.type == "PM  " || r.type == "FM  ") {
                std::vector<std::pair<uint32_t, Bytes>> entries;
                for (uint32_t id : r.entries) {
                    const auto frames = knobFrames.find(id);
                    const auto look = looks.find(id);
                    entries.emplace_back(id, r.type == "PM  "
                                                 ? pictureEntry(look != looks.end() ? look->second : PictureLook{},
                                                                frames != knobFrames.end() ? frames->second : 0)
                                                 : Bytes{0, 0, 0, 0});
                }
                writer.addResource(r.type.c_str(), r.id, table(entries));
            } else {
                writer.addResource(r.type.c_str(), r.id, r.data);
            }
        }
    }
};

void applyControlOptions(Words& w, ZT::TGK::Control& control, ZT::TGK::DETAIL::TextPanelItem& panel, bool& toggle)
{
    while (!w.empty()) {
        const std::string key = w.next();
        if (key == "font") {
            panel.getFontRef().assignID(w.u32());
        } else if (key == "colour") {
            panel.setDrawMode(PanelItem::eColour);
            panel.setColour(w.u32());
            control.setTransparent((panel.getColour() >> 24) < 0xFF);
        } else if (key == "text") {
            panel.setText(w.next());
        } else if (key == "align") {
            panel.setHorzAlignment(w.u32());
        } else if (key == "picture") {
            panel.setDrawMode(PanelItem::ePicture);
            panel.getPictureRef().assignID(w.u32());
        } else if (key == "toggle") {
            toggle = true;
        } else {
            w.fail("unknown control option " + key);
        }
    }
}

void addControl(Words& line, const std::string& kindWord, ZT::TGK::Form& form, Container& container,
                const std::string& source)
{
    const uint32_t id = line.u32();
    const int32_t left = line.s32(), top = line.s32(), width = line.s32(), height = line.s32();
    // class "<name>" names the class a reader creates: the framework's own switch and knob are
    // made directly, any other name is stored as the control's extended class.
    std::vector<std::string> words;
    std::string extendedClass;
    uint32_t steps = 0, strip = 0;
    bool hasStrip = false;
    while (!line.empty()) {
        const std::string key = line.next();
        if (key == "class")
            extendedClass = line.next();
        else if (key == "steps")
            steps = line.u32();
        else if (key == "strip")
            strip = line.u32(), hasStrip = true;
        else
            words.push_back(key);
    }
    Words w(words, line.line());
    std::string kind = kindWord;
    if (kind == "switch" && extendedClass == "SwitchControlEFK")
        kind = "efkswitch";
    if ((kind == "efkswitch" && extendedClass == "SwitchControlEFK") ||
        (kind == "selector" && extendedClass == "SelectorControlEFK"))
        extendedClass.clear();
    const char* className = kind == "label"       ? "Label"
                             : kind == "switch"    ? "Switch"
                             : kind == "selector"  ? "SelectorControlEFK"
                             : kind == "efkswitch" ? "SwitchControlEFK"
                             : kind == "buttonmenu" ? "ButtonMenuControl2"
                                                   : "TextEdit";
    ZT::TGK::Control* control = ZT::TGK::Control::createObject(className);
    if (control == nullptr)
        w.fail("control class not registered");
    std::unique_ptr<ZT::TGK::Control> owned(control);
    control->setID(id);
    control->setPosition(ZT::GP::Rect(left, top, left + width, top + height));
    if (!extendedClass.empty())
        control->setExtendedClassName(extendedClass);
    bool toggle = false;
    if (hasStrip && dynamic_cast<ZT::TGK::SelectorControl*>(control) == nullptr)
        w.fail("only a selector shows a strip");
    if (auto* label = dynamic_cast<ZT::TGK::LabelControl*>(control)) {
        label->getPanel().setVertAlignment(1);
        applyControlOptions(w, *control, label->getPanel(), toggle);
    } else if (auto* selector = dynamic_cast<ZT::TGK::SelectorControl*>(control)) {
        // A vertical drag over the whole range; the background shows the knob's place.
        selector->setVertical(true);
        if (steps != 0)
            selector->setSteps(steps);
        if (hasStrip) {
            selector->setStripMode(true);
            selector->setSliderPictureID(strip);
            container.strips.emplace_back(strip, source + ": line " + std::to_string(line.line()));
        }
        ZT::TGK::DETAIL::TextPanelItem background;
        std::vector<std::string> rest;
        while (!w.empty()) {
            const std::string key = w.next();
            if (key != "range") {
                rest.push_back(key);
                continue;
            }
            float range[2];
            for (float& r : range) {
                const std::string v = w.next();
                size_t used = 0;
                try {
                    r = std::stof(v, &used);
                } catch (const std::logic_error&) {
                    used = 0;
                }
                if (used == 0 || used != v.size())
                    w.fail("not a number: " + v);
            }
            if (!(range[0] < range[1]))
                w.fail("empty selector range");
            selector->setRange(range[0], range[1]);
            // A whole-number range without steps of its own stops at every whole number: the
            // single default step would jump from one end to the other.
            if (steps == 0 && range[0] == std::floor(range[0]) && range[1] == std::floor(range[1]) &&
                range[1] - range[0] <= 1e6f)
                selector->setSteps(uint32_t(range[1] - range[0]));
        }
        Words options(rest, w.line());
        applyControlOptions(options, *control, background, toggle);
        if (background.getDrawMode() == PanelItem::eColour) {
            selector->getBackground().setDrawMode(PanelItem::eColour);
            selector->getBackground().setColour(background.getColour());
        }
    } else if (auto* edit = dynamic_cast<ZT::TGK::TextEditControl*>(control)) {
        edit->getPanel().setVertAlignment(1);
        applyControlOptions(w, *control, edit->getPanel(), toggle);
    } else {
        auto* sw = static_cast<ZT::TGK::SwitchControl*>(control);
        sw->getPanel().setHorzAlignment(1);
        sw->getPanel().setVertAlignment(1);
        sw->setButtonMode(ZT::TGK::SwitchControl::ePush);
        sw->setLeftButtonOnly(true);
        applyControlOptions(w, *control, sw->getPanel(), toggle);
        sw->setToggle(toggle);
    }
    form.addControl(owned.release());
}

void compile(std::istream& in, const std::string& source, Container& container)
{
    std::string line;
    int lineNo = 0;
    std::unique_ptr<ZT::TGK::Form> form;
    uint32_t formId = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        Words w(splitWords(line, lineNo), lineNo);
        if (w.empty())
            continue;
        const std::string kind = w.next();
        if (form) {
            if (kind == "label" || kind == "switch" || kind == "textedit" || kind == "selector" ||
                kind == "efkswitch" || kind == "buttonmenu") {
                addControl(w, kind, *form, container, source);
            } else if (kind == "end") {
                WriteStream out;
                if (!form->write(out))
                    w.fail("form cannot be written");
                container.resources.push_back({"FRM ", formId, out.bytes(), {}});
                form.reset();
            } else {
                w.fail("unknown form line " + kind);
            }
            continue;
        }
        if (kind == "truetype") {
            const uint32_t id = w.u32();
            container.resources.push_back({"TTFd", id, readFile(w.next()), {}});
        } else if (kind == "picture" || kind == "knob") {
            const uint32_t id = w.u32();
            if (!container.pictures.insert(id).second)
                w.fail("picture " + std::to_string(id) + " defined twice");
            uint32_t frames = 0;
            PictureLook look;
            Bytes file = kind == "picture" ? pictureFile(w, look) : knobFile(w, frames);
            container.looks[id] = look;
            if (frames != 0)
                container.knobFrames[id] = frames;
            container.resources.push_back({"XTGA", id, std::move(file), {}});
        } else if (kind == "pictures" || kind == "fonts") {
            const uint32_t tableId = w.u32();
            const std::string type = kind == "pictures" ? "PM  " : "FM  ";
            Container::Resource* tableResource = container.find(type, tableId);
            if (tableResource == nullptr) {
                container.resources.push_back({type, tableId, {}, {}});
                tableResource = &container.resources.back();
            }
            while (!w.empty()) {
                const uint32_t id = w.u32();
                std::vector<uint32_t>& entries = tableResource->entries;
                if (std::find(entries.begin(), entries.end(), id) != entries.end())
                    w.fail(std::to_string(id) + " is already in table " + std::to_string(tableId));
                entries.push_back(id);
            }
        } else if (kind == "font") {
            const uint32_t id = w.u32();
            const uint32_t dataId = w.u32();
            const int32_t height = w.s32();
            container.resources.push_back({"FNT ", id, fontRecord(dataId, height, w.u32()), {}});
        } else if (kind == "form") {
            formId = w.u32();
            const int32_t width = w.s32(), height = w.s32();
            form = std::make_unique<ZT::TGK::Form>();
            form->resize(ZT::GP::Point(width, height));
            while (!w.empty()) {
                const std::string key = w.next();
                if (key != "colour")
                    w.fail("unknown form option " + key);
                form->getBackground().setDrawMode(PanelItem::eColour);
                form->getBackground().setColour(w.u32());
            }
        } else {
            w.fail("unknown line " + kind);
        }
    }
    if (form)
        throw SourceError("form " + std::to_string(formId) + " has no end");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> sources;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--source")
            sources.push_back(argv[i + 1]);
        else if (key == "--out")
            out = argv[i + 1];
    }
    if (sources.empty() || out.empty()) {
        std::cerr << "usage: ztzrcgen --source <file> [--source <file>...] --out <file.zrc>\n";
        return 2;
    }
    if (!ZT::TGK::Lib::init()) {
        std::cerr << "ztzrcgen: toolkit start-up failed\n";
        return 1;
    }
    ZT::EFK::GUI::registerControlClasses();
    int result = 0;
    std::string source;
    try {
        Container container;
        for (const std::string& s : sources) {
            source = s;
            std::ifstream in(source);
            if (!in)
                throw SourceError("cannot read " + source);
            compile(in, source, container);
        }
        source.clear();
        ZT::UIA::ResourceContainerWriter writer;
        container.write(writer);
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        if (!writer.writeFile(out, ZT::GP::Endian::eLittleEndian))
            throw SourceError("cannot write " + out);
    } catch (const SourceError& e) {
        std::cerr << "ztzrcgen: " << (source.empty() ? "" : source + ": ") << e.what() << "\n";
        result = 1;
    }
    ZT::TGK::Lib::deInit();
    return result;
}
