// Preset-exchange files: round trips through streams and files, exact chunk bytes, the PLID
// rules, validation, parameter maps, and writes that never report success after a failure
// nor destroy the old file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Bytes.h"
#include "DLVKeys_DLV.h"
#include "DLVParameter_DLV.h"
#include "DLVReader_DLV.h"
#include "DLVWriter_DLV.h"
#include "VSTMagic_DLV.h"

using msgpackStorage::Array;
using msgpackStorage::Map;
using msgpackStorage::NilType;
using msgpackStorage::Value;
using pxtest::bytes;
using pxtest::hex;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kEqMagic = 0x5A742438;  // 'Zt$8' read as a big-endian number

// Built by hand and not with the RIFF writer, so the expected bytes do not depend on the code
// under test: 300 gives 2C 01 00 00.
std::string le32(uint32_t v) {
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// The size field counts the version but not the pad: payload "xyz" gives size 7 and a trailing
// zero, 16 bytes in all. `tag` must have at least four characters, as exactly four are copied.
std::string chunk(const char* tag, uint32_t version, const std::string& payload) {
    std::string c = std::string(tag, 4) + le32(static_cast<uint32_t>(4 + payload.size())) + le32(version) + payload;
    if (payload.size() % 2 == 1)
        c.push_back('\0');
    return c;
}

// The size covers the form type and the body; the pad bytes of the chunks are already part of the
// body.
std::string ztks(const std::string& body) {
    return "RIFF" + le32(static_cast<uint32_t>(4 + body.size())) + "ZTKS" + body;
}

// Takes the payload from the library's own writer. WritesTheMagicInItsShortestUnsignedForm pins
// those bytes by hand, and the tests that use plid() as input lean on that.
std::string plid(uint32_t magic) {
    std::ostringstream out;
    dlvf::writeVSTMagic(out, magic);
    return out.str();
}

// Fills all four parts that expectSameContent() compares, so a round trip that loses one cannot
// pass by comparing two defaults. The plugin data has five bytes, an odd length that needs a pad
// byte, and includes 0x00 and 0xFF, which handling as text could spoil.
dlvf::DLVFile sampleFile() {
    dlvf::DLVFile file;
    file.getSoundInfo().setKey(dlvf::SoundInfoKeys::v1::k_name, std::string("Warm Bus"));
    file.getSoundInfo().setKey(dlvf::SoundInfoKeys::v1::k_devicetype,
                               std::string(dlvf::SoundInfoDeviceTypes::v1::v_devicetype_effect));
    file.getSoundInfo().setKey(dlvf::SoundInfoKeys::v1::k_bankchain, std::vector<std::string>{"Mirel EQ"});
    file.getSoundInfo().setKey(dlvf::SoundInfoKeys::v1::k_types,
                               std::vector<std::vector<std::string>>{{"EQ", "Parametric"}});
    Map maps;
    maps[Value("zt8")] = Array{Value("page")};
    EXPECT_TRUE(file.getControllerMaps().fromVariant(maps));
    file.setVSTMagic(kEqMagic);
    file.setPluginData({0x00, 0x01, 0xFF, 0x7F, 0x80});
    return file;
}

std::string writeToString(const dlvf::DLVFile& file) {
    std::ostringstream out;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns a string.
    EXPECT_TRUE(dlvf::DLVWriter::v1::write(file, out));
    return out.str();
}

uint32_t readFromString(const std::string& data, dlvf::DLVFile& file) {
    std::istringstream in(data);
    return dlvf::DLVReader::v1::read(in, file);
}

void expectSameContent(const dlvf::DLVFile& a, const dlvf::DLVFile& b) {
    EXPECT_EQ(Value(a.getSoundInfo().getMap()), Value(b.getSoundInfo().getMap()));
    EXPECT_EQ(a.getControllerMaps().toVariant(), b.getControllerMaps().toVariant());
    EXPECT_EQ(a.getVSTMagic(), b.getVSTMagic());
    EXPECT_EQ(a.getPluginData(), b.getPluginData());
}

// Directory iteration has no fixed order, so the names are sorted to match literal lists.
// Everything in the folder is listed, which is how a leftover temporary file would show up.
std::vector<fs::path> listDir(const fs::path& dir) {
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test a folder of its own, named by process id and test name, so test programs running
// side by side do not share files.
class TempDir : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("dlvf-test-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so an aborted earlier run may have left a folder of the same
        // name; the listing checks need an empty start.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST(DLVFileTest, RoundTripsThroughAStream) {
    const dlvf::DLVFile file = sampleFile();
    dlvf::DLVFile back;
    // ASSERT, as the comparisons below would say nothing useful after a failed read.
    ASSERT_EQ(readFromString(writeToString(file), back), 0u);
    EXPECT_EQ(dlvf::DLVReader::v1::validate(back), 0u);
    expectSameContent(file, back);
    std::string name;
    EXPECT_TRUE(back.getSoundInfo().getKey("name", name));
    EXPECT_EQ(name, "Warm Bus");
}

TEST(DLVFileTest, WritesTheFourChunksInOrderWithExactPayloads) {
    dlvf::DLVFile file;
    // Set in reverse order: written in key byte order.
    file.getSoundInfo().setKey("name", std::string("N"));
    file.getSoundInfo().setKey("deviceType", std::string("FX"));
    file.getSoundInfo().setKey("bankchain", std::vector<std::string>{"B"});
    file.setVSTMagic(300);
    file.setPluginData({'x', 'y', 'z'});
    // 0x83 opens a map of three entries, 0xA9, 0xAA and 0xA4 announce strings of 9, 10 and 4
    // bytes, and 0x91 an array of one. The header byte of the next key closes the piece before it,
    // so it does not run into the key's text.
    const std::string soundInfo = bytes({0x83, 0xA9}) + "bankchain" + bytes({0x91, 0xA1, 'B', 0xAA}) + "deviceType" +
                                  bytes({0xA2, 'F', 'X', 0xA4}) + "name" + bytes({0xA1, 'N'});
    // The controller maps were never set, yet their chunk is expected, holding an empty map
    // (0x80). 300 is 0x012C, hence CD 01 2C. The plugin data stands in its chunk raw, without a
    // MessagePack header.
    const std::string expected = ztks(chunk("ZTSI", 1, soundInfo) + chunk("ZTCA", 1, bytes({0x80})) +
                                      chunk("PLID", 1, bytes({0x81, 0xA9}) + "VST.magic" + bytes({0xCD, 0x01, 0x2C})) +
                                      chunk("PCHK", 1, "xyz"));
    EXPECT_EQ(hex(writeToString(file)), hex(expected));
}

// The values sit at the edges of the MessagePack forms: 127 is the last to fit in a single byte,
// 128 needs CC and one byte, 300 needs CD and two, and 65536 is the first to need CE and four.
TEST(DLVFileTest, WritesTheMagicInItsShortestUnsignedForm) {
    EXPECT_EQ(hex(plid(300)), hex(bytes({0x81, 0xA9, 'V', 'S', 'T', '.', 'm', 'a', 'g', 'i', 'c', 0xCD, 0x01, 0x2C})));
    const std::string prefix = bytes({0x81, 0xA9}) + "VST.magic";
    EXPECT_EQ(hex(plid(127)), hex(prefix + bytes({0x7F})));
    EXPECT_EQ(hex(plid(128)), hex(prefix + bytes({0xCC, 0x80})));
    EXPECT_EQ(hex(plid(65536)), hex(prefix + bytes({0xCE, 0x00, 0x01, 0x00, 0x00})));
    EXPECT_EQ(hex(plid(kEqMagic)), hex(prefix + bytes({0xCE, 'Z', 't', '$', '8'})));
}

// One row of the table below. `body` holds the chunks without the form header, and `magic` is
// compared only when `hasMagic` is true, so the zeros in the other rows are never looked at.
struct PlidCase {
    const char* what;
    std::string body;
    bool hasMagic;
    uint32_t magic;
};

TEST(DLVFileTest, TakesTheMagicOnlyFromAVersionOneMapWithAPositiveInteger) {
    // Has no map header, so each row can put its own count in front: 0x81 for one entry, 0x82 for
    // two. In the rows, 0xFF is the integer -1 and 0xA1 '5' a string of one character.
    const std::string key = bytes({0xA9}) + "VST.magic";
    const PlidCase cases[] = {
        {"no PLID chunk", chunk("PCHK", 1, "d"), false, 0},
        {"PLID of version 2", chunk("PLID", 2, plid(300)), false, 0},
        {"negative magic", chunk("PLID", 1, bytes({0x81}) + key + bytes({0xFF})), false, 0},
        {"string magic", chunk("PLID", 1, bytes({0x81}) + key + bytes({0xA1, '5'})), false, 0},
        {"not a map", chunk("PLID", 1, bytes({0xCD, 0x01, 0x2C})), false, 0},
        {"truncated map", chunk("PLID", 1, bytes({0x81}) + key), false, 0},
        {"other key first", chunk("PLID", 1, bytes({0x82, 0xA1, 'x', 0x05}) + key + bytes({0x07})), true, 7},
        {"second PLID overwrites the first", chunk("PLID", 1, plid(1)) + chunk("PLID", 1, plid(2)), true, 2},
        {"magic 2^32 - 1", chunk("PLID", 1, bytes({0x81}) + key + bytes({0xCE, 0xFF, 0xFF, 0xFF, 0xFF})), true,
         0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        // A fresh file for each row; a magic kept from the row before would make validate() return
        // 0 by mistake.
        dlvf::DLVFile file;
        // The read is expected to return 0 even for an unusable PLID, because the chunk sizes are
        // intact. The absent magic shows only in validate(), which returns 1.
        EXPECT_EQ(readFromString(ztks(c.body), file), 0u) << c.what;
        EXPECT_EQ(dlvf::DLVReader::v1::validate(file), c.hasMagic ? 0u : 1u) << c.what;
        if (c.hasMagic) {
            EXPECT_EQ(file.getVSTMagic(), c.magic) << c.what;
        }
    }
}

TEST(DLVFileTest, MagicOfTwoToTheThirtySecondIsReportedAndLeftAbsent) {
    const std::string key = bytes({0xA9}) + "VST.magic";
    // 0xCF announces a 64-bit unsigned integer; its bytes give 2^32, one more than a u32 holds.
    // The plugin data comes after it to show that the walk goes on past the failed chunk.
    const std::string body = chunk("PLID", 1, bytes({0x81}) + key + bytes({0xCF, 0, 0, 0, 1, 0, 0, 0, 0})) +
                             chunk("PCHK", 1, "ab");
    dlvf::DLVFile file;
    testing::internal::CaptureStderr();
    EXPECT_EQ(readFromString(ztks(body), file), 0u);
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind() with position 0 tests for a prefix, so the text after it, which comes from the
    // exception, is left open.
    EXPECT_EQ(err.rfind("Caught std::exception: ", 0), 0u) << err;
    EXPECT_EQ(dlvf::DLVReader::v1::validate(file), 1u);
    EXPECT_EQ(file.getPluginData(), (std::vector<uint8_t>{'a', 'b'}));
}

TEST(DLVFileTest, MalformedMetadataLeavesItsPartAsItWas) {
    dlvf::DLVFile file;
    file.getSoundInfo().setKey("name", std::string("before"));
    // The first payload announces a one-byte key and stops, so it is truncated; the second is well
    // formed but an array where a map is expected. The valid PLID after them must still be taken.
    const std::string body = chunk("ZTSI", 1, bytes({0x81, 0xA1})) + chunk("ZTCA", 1, bytes({0x91, 0x01})) +
                             chunk("PLID", 1, plid(9));
    EXPECT_EQ(readFromString(ztks(body), file), 0u);
    std::string name;
    EXPECT_TRUE(file.getSoundInfo().getKey("name", name));
    EXPECT_EQ(name, "before");
    EXPECT_TRUE(file.getControllerMaps().empty());
    EXPECT_EQ(dlvf::DLVReader::v1::validate(file), 0u);
}

TEST(DLVFileTest, ReaderPassesOnTheChunkWalkResult) {
    dlvf::DLVFile file;
    // The numbers are the riff::eReadResult values: 2 for no RIFF header, 3 for another form type,
    // 4 for sizes that do not add up.
    EXPECT_EQ(readFromString("RIFX", file), 2u);
    EXPECT_EQ(readFromString("RIFF" + le32(4) + "WAVE", file), 3u);
    // Size 40 puts the form's end at 48 while the stream holds only 12 bytes, so the walk finds no
    // chunk header and stops short.
    EXPECT_EQ(readFromString("RIFF" + le32(40) + "ZTKS", file), 4u);
    EXPECT_EQ(dlvf::DLVReader::v1::read(fs::path("/nonexistent/dir/preset.vared"), file), 2u);
}

// What lies in a preset folder under a preset's name need not be a file: a named pipe would block
// the reading thread until some writer came, a device never ends.
TEST_F(TempDir, ObjectsThatAreNoFileAreRefusedWithoutBlocking) {
    const fs::path fifo = m_dir / "Pipe.vared";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink(fifo, m_dir / "PipeLink.vared");
    fs::create_symlink("/dev/zero", m_dir / "Zero.vared");
    fs::create_symlink("/dev/urandom", m_dir / "Random.vared");
    // The link points at itself, so resolving it fails instead of reaching any object.
    fs::create_symlink("Loop.vared", m_dir / "Loop.vared");
    fs::create_directory(m_dir / "Folder.vared");
    const fs::path socketPath = m_dir / "Socket.vared";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array and strcpy() does not check its bounds, so a long temporary
    // path must stop the test here.
    ASSERT_LT(socketPath.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    for (const char* name : {"Pipe.vared", "PipeLink.vared", "Zero.vared", "Random.vared", "Loop.vared",
                             "Folder.vared", "Socket.vared"}) {
        // Each read runs on a thread of its own, so a reader that blocks is reported after ten
        // seconds by name.
        auto result = std::async(std::launch::async, [path = m_dir / name] {
            dlvf::DLVFile file;
            return dlvf::DLVReader::v1::read(path, file);
        });
        // A blocked reader has to be released before result.get() below, which waits for the
        // thread without a limit.
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << " blocks the reader";
            // A writer that comes and goes ends the reader's wait.
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_EQ(result.get(), 2u) << name;
    }
    ::close(sock);
}

TEST(DLVFileTest, WritingWithoutMagicOrIntoAFailedStreamWritesNothing) {
    dlvf::DLVFile file = sampleFile();
    dlvf::DLVFile noMagic;
    std::ostringstream out;
    EXPECT_FALSE(dlvf::DLVWriter::v1::write(noMagic, out));
    EXPECT_TRUE(out.str().empty());
    std::ostringstream failed;
    // The stream has failed before the writer sees it, so the call must return false although the
    // file itself is complete.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(dlvf::DLVWriter::v1::write(file, failed));
    EXPECT_TRUE(failed.str().empty());
}

TEST_F(TempDir, FileRoundTripReplacesTheOldFileAndLeavesNoTemporary) {
    const fs::path target = m_dir / "Warm Bus.vared";
    { std::ofstream(target) << "old content"; }
    const dlvf::DLVFile file = sampleFile();
    ASSERT_TRUE(dlvf::DLVWriter::v1::write(file, target));
    // The target must be the only entry; a temporary file left beside it would make the lists
    // differ.
    EXPECT_EQ(listDir(m_dir), std::vector<fs::path>{"Warm Bus.vared"});
    std::ifstream in(target, std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Pins the path overload to the same bytes as the stream overload, so old content must be gone
    // completely, not just overwritten at the front.
    EXPECT_EQ(onDisk, writeToString(file));
    dlvf::DLVFile back;
    ASSERT_EQ(dlvf::DLVReader::v1::read(target, back), 0u);
    expectSameContent(file, back);
}

TEST_F(TempDir, FailedFileWriteKeepsTheOldFileAndReportsFailure) {
    const fs::path target = m_dir / "p.vared";
    { std::ofstream(target) << "old content"; }
    EXPECT_FALSE(dlvf::DLVWriter::v1::write(dlvf::DLVFile(), target));  // no magic
    EXPECT_FALSE(dlvf::DLVWriter::v1::write(sampleFile(), m_dir / "missing" / "p.vared"));
    // A target that cannot be replaced (a non-empty folder) fails at the rename.
    const fs::path folder = m_dir / "folder.vared";
    fs::create_directory(folder);
    { std::ofstream(folder / "inside") << "x"; }
    EXPECT_FALSE(dlvf::DLVWriter::v1::write(sampleFile(), folder));
    EXPECT_TRUE(fs::is_directory(folder));
    // Checked after all three failed writes: neither a temporary file nor the "missing" folder may
    // have appeared.
    EXPECT_EQ(listDir(m_dir), (std::vector<fs::path>{"folder.vared", "p.vared"}));
    std::ifstream in(target);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old content");
}

TEST(DLVParameterTest, NewParameterHoldsNilValue) {
    dlvf::DLVParameterMap params;
    Value v;
    // operator[] creates the parameter on first use, and its "value" key must already be there
    // holding nil, so getKey() succeeds before anything was set.
    EXPECT_TRUE(params["Gain"].getKey("value", v));
    EXPECT_EQ(v, Value(NilType{}));
    params["Gain"].setKey("value", Value(0.5));
    Map gain;
    gain[Value("value")] = 0.5;
    Map expected;
    expected[Value("Gain")] = gain;
    // The variant form is a map from parameter name to that parameter's record, which is itself a
    // map.
    EXPECT_EQ(params.toVariant(), Value(expected));
}

TEST(DLVParameterTest, FromVariantCopiesWholeRecordsOrChangesNothing) {
    Map record;
    record[Value("value")] = 1;
    record[Value("extra")] = Value("kept");
    Map good;
    good[Value("Freq")] = record;
    dlvf::DLVParameterMap params;
    ASSERT_TRUE(params.fromVariant(good));
    ASSERT_EQ(params.size(), 1u);
    Value extra;
    EXPECT_TRUE(params["Freq"].getKey("extra", extra));
    EXPECT_EQ(extra, Value("kept"));

    // The three bad maps start as copies of `good` and gain one faulty entry each: a record
    // without "value", an integer key, and a value that is no map. A loader that copied entry by
    // entry could take the valid "Freq" before it met the fault.
    Map lacksValue = good;
    Map noValue;
    noValue[Value("extra")] = 2;
    lacksValue[Value("Q")] = noValue;
    Map numericKey = good;
    numericKey[Value(3)] = record;
    Map notAMap = good;
    notAMap[Value("Gain")] = 1;
    for (const Value& bad : {Value(lacksValue), Value(numericKey), Value(notAMap), Value(Array{})}) {
        EXPECT_FALSE(params.fromVariant(bad));
        // `params` still holds `good` from the successful load, so equality shows that a refusal
        // neither adds entries nor clears the old ones.
        EXPECT_EQ(params.toVariant(), Value(good));
    }
}

TEST(ControllerMapsTest, FromVariantNeedsAMapWithStringKeys) {
    dlvf::ControllerMaps maps;
    Map ok;
    ok[Value("zt8")] = Array{};
    ASSERT_TRUE(maps.fromVariant(ok));
    // Keeps the valid "zt8" entry beside the integer key, so one key of the wrong kind must be
    // enough to refuse the whole map.
    Map numeric = ok;
    numeric[Value(1)] = 1;
    EXPECT_FALSE(maps.fromVariant(numeric));
    EXPECT_FALSE(maps.fromVariant(Value("x")));
    // Both refused calls must have left the maps from the first load in place.
    EXPECT_EQ(maps.toVariant(), Value(ok));
    EXPECT_FALSE(maps.empty());
}

}  // namespace
