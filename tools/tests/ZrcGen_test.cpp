// The resource compiler as the build runs it: picture tables named in several sources become
// one table with every entry, knob strips carry their frame count into it, and sources that
// would give a broken container are refused with the line at fault.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class ZrcGen : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("ztzrcgen_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Runs the compiler over the sources (written in order); its exit code, stderr in `errors`.
    int run(const std::vector<std::string>& sources, std::string& errors)
    {
        std::string cmd = ZT_ZRCGEN_EXE;
        for (size_t i = 0; i < sources.size(); ++i) {
            const fs::path p = m_dir / ("source" + std::to_string(i) + ".txt");
            std::ofstream(p) << sources[i];
            cmd += " --source " + p.string();
        }
        const fs::path log = m_dir / "errors.txt";
        cmd += " --out " + (m_dir / "out.zrc").string() + " 2> " + log.string();
        const int status = std::system(cmd.c_str());
        std::ifstream in(log);
        errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The container's records, in file order: (type, id) and data.
    std::vector<std::pair<std::pair<std::string, uint32_t>, Bytes>> records()
    {
        std::ifstream in(m_dir / "out.zrc", std::ios::binary);
        const Bytes d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto u32 = [&](size_t at) {
            return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 | uint32_t(d[at + 3]) << 24;
        };
        std::vector<std::pair<std::pair<std::string, uint32_t>, Bytes>> out;
        for (size_t at = 24; at + 12 <= d.size();) {
            const uint32_t type = u32(at), size = u32(at + 8);
            const std::string name{char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
            out.push_back({{name, u32(at + 4)}, Bytes(d.begin() + long(at + 12), d.begin() + long(at + 12 + size))});
            at += 12 + size;
        }
        return out;
    }

    fs::path m_dir;
};

// One table entry: the id, then version 1, no alpha, frames stacked top to bottom, the frame
// count, not resizable, no fixed borders.
Bytes entry(uint8_t id, uint8_t frames)
{
    return {id, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, frames, 0, 0, 0,  // id, version, alpha, orientation, frames
            0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,      0, 0, 0, 0, 0, 0};  // resizable, four borders
}

const char* kKnob = "knob 6 8 3 back 0xFF000000 track 0xFF111111 arc 0xFF222222 rim 0xFF333333 body 0xFF444444 "
                    "pointer 0xFFFFFFFF\n";

}  // namespace

TEST_F(ZrcGen, TablesNamedAgainGainEntriesAndStripsTheirFrameCounts)
{
    std::string errors;
    ASSERT_EQ(run({"picture 5 2 2 fill 0xFF0000FF\npictures 7 5\nfonts 8 1\n",
                   std::string("pictures 7 6\n") + kKnob + "fonts 8 2\n"
                   "form 2 100 50\n  selector 3 0 0 8 8 strip 6\nend\n"},
                  errors),
              0)
        << errors;
    const auto all = records();
    std::vector<std::pair<std::string, uint32_t>> order;
    for (const auto& r : all)
        order.push_back(r.first);
    // Each table once, where it was first named; the knob's picture where it was defined.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"XTGA", 5}, {"PM  ", 7}, {"FM  ", 8}, {"XTGA", 6}, {"FRM ", 2}};
    ASSERT_EQ(order, expected);
    Bytes table = {3, 0, 0, 0, 2, 0, 0, 0};
    for (const Bytes& e : {entry(5, 0), entry(6, 3)})
        table.insert(table.end(), e.begin(), e.end());
    EXPECT_EQ(all[1].second, table);
    EXPECT_EQ(all[2].second, (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    // The strip is a PNG of one column of 8 x 8 frames.
    const Bytes& png = all[3].second;
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(Bytes(png.begin() + 16, png.begin() + 24), (Bytes{0, 0, 0, 8, 0, 0, 0, 24}));  // IHDR width, height
}

TEST_F(ZrcGen, RefusesSourcesThatWouldBreakTheContainer)
{
    const struct {
        const char* name;
        std::vector<std::string> sources;
        const char* message;
    } cases[] = {
        {"strip that is no knob", {"picture 5 2 2 fill 0xFF0000FF\nform 2 10 10\n  selector 3 0 0 8 8 strip 5\nend\n"},
         "strip 5 is not a knob"},
        {"strip on a label", {std::string(kKnob) + "form 2 10 10\n  label 3 0 0 8 8 strip 6\nend\n"},
         "only a selector shows a strip"},
        {"picture defined twice", {"picture 5 2 2 fill 0xFF0000FF\n", "picture 5 2 2 fill 0xFF00FF00\n"},
         "line 1: picture 5 defined twice"},
        {"entry named twice", {"pictures 7 5\n", "pictures 7 5\n"}, "5 is already in table 7"},
        {"knob without a colour", {"knob 6 8 3 back 0xFF000000 track 0xFF111111\n"}, "knob without arc"},
        {"knob of one frame", {"knob 6 8 1 back 0xFF000000\n"}, "frame count out of range"},
        {"knob origin past the travel",
         {"knob 6 8 3 origin 1.5 back 0xFF000000 track 0xFF111111 arc 0xFF222222 rim 0xFF333333 body 0xFF444444 "
          "pointer 0xFFFFFFFF\n"},
         "sweep or origin out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string errors;
        EXPECT_EQ(run(c.sources, errors), 1);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(m_dir / "out.zrc"));  // no half-made container
    }
}
