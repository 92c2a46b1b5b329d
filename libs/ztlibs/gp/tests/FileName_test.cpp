/*
 * Checks how a file name object splits, converts, edits and stores paths in the colon-separated
 * HFS form. Paths are judged by their syntax, and where the object exists on disk its kind and
 * type are taken from there. The record tests compare the bytes written in version 3 and feed
 * hand-made records of versions 0 to 3 to the readers. Several also watch the stream position or a
 * marker byte behind the record, because a reader that takes too much or too little spoils the
 * data that follows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "FileName_GP.h"
#include "FileTypeManager_GP.h"
#include "FilesTestSupport.h"
#include "LegacyFileNameReader_GP.h"
#include "Stream_GP.h"

using namespace ZT::GP;
using files_test::Bytes;
using files_test::bytesOf;
using files_test::ReadStream;
using files_test::TempFolder;
using files_test::WriteStream;

namespace {

class FileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The type table is static and may still be filled from elsewhere, so it is dropped before
        // being built anew.
        FileTypeManager::deInit();
        FileTypeManager::init();
        ASSERT_FALSE(m_tmp.path().empty());
        m_hfsTmp = FileName::POSIX2HFSPath(m_tmp.path().string());
        ASSERT_FALSE(m_hfsTmp.empty());
    }
    void TearDown() override { FileTypeManager::deInit(); }

    // A function named std does not hide the namespace, because functions are ignored when the
    // name before :: is looked up.
    static const FileTypeDescr* std(FileTypeManager::eStdFileType t) { return FileTypeManager::getStdType(t); }
    void touch(const std::string& name) { std::ofstream(m_tmp / name) << "x"; }

    // The six bytes that start a record: the version as 32 bits, low byte first, then style and
    // mode.
    static Bytes header(uint32_t version, int8_t style, int8_t mode) {
        return {uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16), uint8_t(version >> 24),
                uint8_t(style), uint8_t(mode)};
    }
    // Strings in the older records have a 32-bit byte count, low byte first, and no terminator:
    // ".wav" takes 4 + 4 bytes.
    static void appendString(Bytes& b, const std::string& s) {
        const uint32_t n = uint32_t(s.size());
        b.insert(b.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        b.insert(b.end(), s.begin(), s.end());
    }
    static FileName roundTrip(const FileName& name) {
        WriteStream out;
        name.write(out);
        ReadStream in(out.bytes());
        FileName back;
        back.read(in);
        // Reading must stop exactly where writing did, or the next object in the stream would
        // start at the wrong byte.
        EXPECT_EQ(in.m_storage.getPos64(), int64_t(out.bytes().size()));
        return back;
    }

    TempFolder m_tmp;
    std::string m_hfsTmp;
};

}  // namespace

TEST_F(FileNameTest, SplitsPathsBySyntax) {
    struct Case {
        const char* text;
        const char* path;
        const char* volume;
        const char* directory;
        const char* name;
        const char* extension;
        const char* subpath;
        FileName::eMode mode;
    };
    // The subpath starts at the first '<' behind the last colon, so "Se<ts" stays a folder name
    // and "<<3>" keeps both signs. The extension starts at the last dot, unless that dot begins
    // the name, as in ".profile". A trailing colon makes a directory.
    const Case cases[] = {
        {"Disk:Users:me:Song.wav", "Disk:Users:me:Song.wav", "Disk", ":Users:me:", "Song", ".wav", "", FileName::eFile},
        {"Disk:Users:me:", "Disk:Users:me:", "Disk", ":Users:me:", "", "", "", FileName::eDirectory},
        {":Presets:", ":Presets:", "", ":Presets:", "", "", "", FileName::eDirectory},
        {"Disk:Users:me:.profile", "Disk:Users:me:.profile", "Disk", ":Users:me:", ".profile", "", "", FileName::eFile},
        {"Disk:Song.tar.gz", "Disk:Song.tar.gz", "Disk", ":", "Song.tar", ".gz", "", FileName::eFile},
        {"Disk:Sets:Library.ctr<item>", "Disk:Sets:Library.ctr", "Disk", ":Sets:", "Library", ".ctr", "<item>",
         FileName::eFile},
        {"Disk:Sets:Library.ctr<<3>", "Disk:Sets:Library.ctr", "Disk", ":Sets:", "Library", ".ctr", "<<3>",
         FileName::eFile},
        {"Disk:Se<ts:Library.ctr", "Disk:Se<ts:Library.ctr", "Disk", ":Se<ts:", "Library", ".ctr", "", FileName::eFile},
        {"Disk:Sets:<item>", "Disk:Sets:", "Disk", ":Sets:", "", "", "", FileName::eDirectory},
        {"Song.wav", "Song.wav", "", "", "Song", ".wav", "", FileName::eFile},
        {"Disk:", "Disk:", "Disk", ":", "", "", "", FileName::eDirectory},
        {"", "", "", "", "", "", "", FileName::eEmpty},
    };
    for (const Case& c : cases) {
        const FileName n(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(n.getPath(), c.path);
        EXPECT_EQ(n.getVolume(), c.volume);
        EXPECT_EQ(n.getDirectory(), c.directory);
        EXPECT_EQ(n.getName(), c.name);
        EXPECT_EQ(n.getExtension(), c.extension);
        EXPECT_EQ(n.getSubpath(), c.subpath);
        EXPECT_EQ(n.getMode(), c.mode);
    }
}

TEST_F(FileNameTest, GivesFoldersAndVolumesTheirStandardTypes) {
    EXPECT_EQ(FileName("Disk:Users:me:").getType(), std(FileTypeManager::eDirectory));
    EXPECT_EQ(FileName("Disk:Users:me:Song.wav").getType(), nullptr);  // not there: type unchanged

    const FileName root("Root");  // the root file system's volume
    EXPECT_EQ(root.getMode(), FileName::eVolume);
    EXPECT_EQ(root.getVolume(), "Root");
    EXPECT_EQ(root.getType(), std(FileTypeManager::eVolume));
    EXPECT_EQ(root.getSystemPath(false, true), "/");
}

TEST_F(FileNameTest, TakesKindAndTypeOfExistingObjects) {
    touch("Take 1.WAV");
    touch("notes");
    std::filesystem::create_directory(m_tmp / "Kit");

    const FileName wav(m_hfsTmp + ":Take 1.WAV");
    EXPECT_EQ(wav.getMode(), FileName::eFile);
    // The extension is matched without regard to case, so ".WAV" gives the standard wave type.
    EXPECT_EQ(wav.getType(), std(FileTypeManager::eWav));

    const FileName plain(m_hfsTmp + ":notes");
    EXPECT_EQ(plain.getMode(), FileName::eFile);
    // An existing file without an extension gets eUnknown, which is not the same as the null type
    // of a name that was not found on disk.
    EXPECT_EQ(plain.getType(), std(FileTypeManager::eUnknown));

    const FileName folder(m_hfsTmp + ":Kit");  // named without its ':'
    EXPECT_EQ(folder.getMode(), FileName::eDirectory);
    EXPECT_EQ(folder.getPath(), m_hfsTmp + ":Kit:");
    EXPECT_EQ(folder.getDirectory() + "", folder.getPath().substr(folder.getVolume().size()));
    EXPECT_EQ(folder.getType(), std(FileTypeManager::eDirectory));
}

TEST_F(FileNameTest, ConvertsBetweenPosixAndHfsPaths) {
    const std::filesystem::path posix = m_tmp / "Mix a\xC3\xA9.wav";
    const FileName n(posix);
    EXPECT_EQ(n.getPath(), m_hfsTmp + ":Mix a\xC3\xA9.wav");
    EXPECT_EQ(n.getSystemPath(false, true), posix.string());
    EXPECT_EQ(FileName::POSIX2HFSPath("/"), "Root:");
    // A mount under /Volumes supplies the volume name. Colon and slash trade places, since each is
    // a separator in one form and an ordinary character in the other: "Set:1" becomes "Set/1".
    EXPECT_EQ(FileName::POSIX2HFSPath("/Volumes/Stage/Set:1"), "Stage:Set/1");

    // Sub was not created; the trailing slash alone makes it a directory.
    const FileName dir(std::filesystem::path(m_tmp.path().string() + "/Sub/"));
    EXPECT_EQ(dir.getMode(), FileName::eDirectory);
    EXPECT_EQ(dir.getPath(), m_hfsTmp + ":Sub:");
}

TEST_F(FileNameTest, ReportsPosixPathsThatAreNotUtf8AsEmptyNames) {
    const FileName n(std::filesystem::path("/tmp/bad\xFFname.wav"));
    EXPECT_EQ(n.getMode(), FileName::eEmpty);
    EXPECT_TRUE(n.getPath().empty());
    // C3 begins a two-byte UTF-8 character, and the text ends before its second byte.
    EXPECT_EQ(FileName::POSIX2HFSPath("/tmp/\xC3"), "");
}

TEST_F(FileNameTest, EditsNameAndFolder) {
    FileName n("Disk:Audio:Take 1.wav");
    n.setName("Take 2", FileName::eKeepExtension);
    EXPECT_EQ(n.getPath(), "Disk:Audio:Take 2.wav");
    // With eOwnExtension the extension is whatever the given name brings; "Take 2" brings none, so
    // ".wav" goes.
    n.setName("Take 2", FileName::eOwnExtension);
    EXPECT_EQ(n.getPath(), "Disk:Audio:Take 2");

    FileName m("Disk:Audio:Take 1.wav<item>");
    // Volume and name stay while the folder is replaced, and the subpath is dropped.
    m.setPath(":Other:", FileName::eDirectoryOnly);
    EXPECT_EQ(m.getPath(), "Disk:Other:Take 1.wav");
    EXPECT_EQ(m.getSubpath(), "");
    EXPECT_EQ(m.getMode(), FileName::eFile);
    // The first component becomes the volume and the rest the folder, even without a trailing
    // colon.
    m.setPath("Stage:Sets", FileName::eVolumeFirst);
    EXPECT_EQ(m.getPath(), "Stage:Sets:Take 1.wav");

    FileName d("Disk:Audio:");
    const FileTypeDescr* wav = std(FileTypeManager::eWav);
    d.setName("Take.wav", FileName::eOwnExtension);
    EXPECT_EQ(d.getMode(), FileName::eFile);
    EXPECT_EQ(d.getType(), nullptr);  // a folder's type is not a file's
    // The result tells whether the type changed, so setting the same one again returns false.
    EXPECT_TRUE(d.setType(wav));
    EXPECT_FALSE(d.setType(wav));
    d.clear();
    EXPECT_EQ(d.getMode(), FileName::eEmpty);
    EXPECT_EQ(d.getType(), nullptr);
}

TEST_F(FileNameTest, WritesVersion3RecordsWithFileUrls) {
    WriteStream out;
    FileName("Root:tmp:a b.wav<x>").write(out);
    Bytes expected = header(3, 2, 1);
    // The path is percent-encoded, the subpath follows unescaped, and a zero byte ends the text.
    for (char c : std::string("file:///tmp/a%20b.wav<x>")) expected.push_back(uint8_t(c));
    expected.push_back(0);
    EXPECT_EQ(out.bytes(), expected);

    WriteStream empty;
    FileName().write(empty);
    // An empty name still writes the terminator: six header bytes and a zero.
    EXPECT_EQ(empty.bytes(), (Bytes{3, 0, 0, 0, 2, 0, 0}));

    WriteStream big(Endian::eBigEndian);
    FileName("Root:").write(big);
    // Byte order affects the version field alone, as style, mode and text are single bytes. Mode 2
    // marks a directory.
    Bytes bigExpected{0, 0, 0, 3, 2, 2};
    for (char c : std::string("file:///")) bigExpected.push_back(uint8_t(c));
    bigExpected.push_back(0);
    EXPECT_EQ(big.bytes(), bigExpected);
}

TEST_F(FileNameTest, Version3RecordsRoundTrip) {
    std::filesystem::create_directory(m_tmp / "Sets \xC3\xA4\xC3\xB6 & #1");
    // The name holds characters with a meaning in URLs. Without escaping, the '%' before ".ztfx"
    // would read back as a broken escape.
    touch("Sets \xC3\xA4\xC3\xB6 & #1/Gr\xC3\xBC\xC3\x9F Gott 100%.ztfx");

    const FileName file(m_hfsTmp + ":Sets \xC3\xA4\xC3\xB6 & #1:Gr\xC3\xBC\xC3\x9F Gott 100%.ztfx");
    ASSERT_EQ(file.getMode(), FileName::eFile);
    const FileName fileBack = roundTrip(file);
    EXPECT_EQ(fileBack.getPath(), file.getPath());
    EXPECT_EQ(fileBack.getMode(), FileName::eFile);

    const FileName item("Disk:Sets:Library.ctr<<2>");
    const FileName itemBack = roundTrip(item);
    EXPECT_EQ(itemBack.getPath(), "Disk:Sets:Library.ctr");
    EXPECT_EQ(itemBack.getSubpath(), "<<2>");
    EXPECT_EQ(itemBack.getMode(), FileName::eFile);

    const FileName folder(m_hfsTmp + ":Sets \xC3\xA4\xC3\xB6 & #1:");
    const FileName folderBack = roundTrip(folder);
    EXPECT_EQ(folderBack.getPath(), folder.getPath());
    EXPECT_EQ(folderBack.getMode(), FileName::eDirectory);

    // The eVolume mode does not survive the round trip: the same place comes back as the directory
    // "Root:".
    const FileName volumeBack = roundTrip(FileName("Root"));
    EXPECT_EQ(volumeBack.getPath(), "Root:");
    EXPECT_EQ(volumeBack.getMode(), FileName::eDirectory);

    EXPECT_EQ(roundTrip(FileName()).getMode(), FileName::eEmpty);
}

TEST_F(FileNameTest, ModeZeroRecordConsumesItsUrl) {
    // A version 3 record of mode 0 can still hold a URL. It is discarded but has to be read
    // through its zero byte, so that the next read returns the marker 5A.
    Bytes b = header(3, 2, 0);
    for (char c : std::string("file:///tmp/x")) b.push_back(uint8_t(c));
    b.push_back(0);
    b.push_back(0x5A);
    ReadStream in(b);
    FileName n("Disk:Old:");
    n.read(in);
    EXPECT_EQ(n.getMode(), FileName::eEmpty);
    EXPECT_EQ(n.getPath(), "");
    EXPECT_EQ(in.readU8(), 0x5A);
}

TEST_F(FileNameTest, ReadsVersion1And2Records) {
    // A version 2 file record holds volume, directory, name and extension after the header. In
    // style 3 the directory uses slashes, which are converted to colons.
    Bytes v2 = header(2, 3, 1);
    appendString(v2, "Disk");
    appendString(v2, "/Users/me/");
    appendString(v2, "Song");
    appendString(v2, ".wav");
    ReadStream in2(v2);
    FileName n2;
    n2.read(in2);
    EXPECT_EQ(n2.getPath(), "Disk:Users:me:Song.wav");
    EXPECT_EQ(n2.getDirectory(), ":Users:me:");
    EXPECT_EQ(n2.getMode(), FileName::eFile);

    Bytes v1 = v2;
    // Version 1 leaves the slashes in the directory unconverted, and version 0 is read in the same
    // way.
    v1[0] = 1;
    ReadStream in1(v1);
    FileName n1;
    n1.read(in1);
    EXPECT_NE(n1.getPath().find("/Users/me/"), std::string::npos);

    Bytes v0 = v1;
    v0[0] = 0;
    ReadStream in0(v0);
    FileName n0;
    n0.read(in0);
    EXPECT_EQ(n0.getPath(), n1.getPath());

    // Style 1 has a drive letter and backslashes. The letter gives way to a fixed volume name, and
    // the Latin-1 byte E9 becomes the UTF-8 pair C3 A9. The empty extension still takes its four
    // count bytes.
    Bytes pc = header(2, 1, 1);
    appendString(pc, "C");
    appendString(pc, "\\Samples\\Caf\xE9\\");  // Windows Latin-1
    appendString(pc, "Kick");
    appendString(pc, "");
    ReadStream inPc(pc);
    FileName npc;
    npc.read(inPc);
    EXPECT_EQ(npc.getVolume(), "aPCVolume");
    EXPECT_EQ(npc.getPath(), "aPCVolume:Samples:Caf\xC3\xA9:Kick");

    // A directory record ends after the volume and directory strings.
    Bytes dir = header(2, 2, 2);
    appendString(dir, "Disk");
    appendString(dir, ":Presets:");
    ReadStream inDir(dir);
    FileName ndir;
    ndir.read(inDir);
    EXPECT_EQ(ndir.getPath(), "Disk:Presets:");
    EXPECT_EQ(ndir.getMode(), FileName::eDirectory);

    // In version 1 an empty name is the header alone, unlike version 3, so the byte behind it
    // already belongs to other data.
    Bytes empty = header(1, 2, 0);
    empty.push_back(0x77);
    ReadStream inEmpty(empty);
    FileName nEmpty("Disk:x");
    nEmpty.read(inEmpty);
    EXPECT_EQ(nEmpty.getMode(), FileName::eEmpty);
    EXPECT_EQ(inEmpty.readU8(), 0x77);
}

TEST_F(FileNameTest, TruncatedRecordsReadAsEmptyNamesWithinTheStream) {
    WriteStream v3;
    FileName("Root:tmp:Take.wav<a>").write(v3);
    Bytes v2 = header(2, 2, 1);
    appendString(v2, "Disk");
    appendString(v2, ":Audio:");
    appendString(v2, "Take");
    appendString(v2, ".wav");
    for (const Bytes& full : {v3.bytes(), v2}) {
        // Each proper prefix is tried: lengths 0 to 29 of the version 3 record and 0 to 40 of the
        // version 2 one. The name's previous value must vanish each time.
        for (size_t cut = 0; cut < full.size(); ++cut) {
            ReadStream in(Bytes(full.begin(), full.begin() + cut));
            FileName n("Disk:Old.wav");
            n.read(in);
            EXPECT_EQ(n.getMode(), FileName::eEmpty) << cut;
            EXPECT_EQ(n.getPath(), "") << cut;
            EXPECT_LE(in.m_storage.getPos64(), int64_t(cut));
            in.m_storage.seek64(0, IStorage::eSeekStart);
            LegacyFileNameReader legacy(in);
            EXPECT_TRUE(legacy.getPath().empty()) << cut;
        }
    }
}

TEST_F(FileNameTest, OversizedRecordStopsAtTheLimit) {
    Bytes b = header(3, 2, 1);
    const std::string url = "file:///" + std::string(5000, 'a');
    b.insert(b.end(), url.begin(), url.end());
    b.push_back(0);
    ReadStream in(b);
    FileName n;
    n.read(in);
    EXPECT_EQ(n.getMode(), FileName::eEmpty);
    // Reading gives up at the text limit although the terminator lies further on, so the stream is
    // left inside the record.
    EXPECT_EQ(in.m_storage.getPos64(), int64_t(6 + FileName::kMaxRecordText));

    // A name too long for the record is written as an empty one, so readers stay in step.
    WriteStream out;
    FileName("Root:" + std::string(4100, 'b')).write(out);
    out.writeU8(0x42);
    ReadStream back(out.bytes());
    FileName r("Disk:x");
    r.read(back);
    EXPECT_EQ(r.getMode(), FileName::eEmpty);
    EXPECT_EQ(back.readU8(), 0x42);
}

TEST_F(FileNameTest, RecordWithUnreadableUrlReadsEmpty) {
    // In order: an escape without hexadecimal digits, one that decodes to invalid UTF-8, a scheme
    // other than file, and an unescaped space.
    for (const std::string url : {"file:///a%ZZ", "file:///bad%FF.wav", "http://host/x.wav", "file:///a b"}) {
        Bytes b = header(3, 2, 1);
        b.insert(b.end(), url.begin(), url.end());
        b.push_back(0);
        ReadStream in(b);
        FileName n("Disk:Old.wav");
        n.read(in);
        EXPECT_EQ(n.getMode(), FileName::eEmpty) << url;
    }
}

TEST_F(FileNameTest, LegacyReaderGivesPosixPathAndSubpath) {
    WriteStream out;
    FileName("Root:tmp:Bank \xC3\xA9.ctr<<1>").write(out);
    ReadStream in(out.bytes());
    LegacyFileNameReader r3(in);
    EXPECT_EQ(r3.getPath(), std::filesystem::path("/tmp/Bank \xC3\xA9.ctr"));
    EXPECT_EQ(r3.getSubpath(), "<<1>");

    Bytes v2 = header(2, 3, 1);
    appendString(v2, "Root");
    appendString(v2, "/home/me/");
    appendString(v2, "Song");
    appendString(v2, ".wav");
    ReadStream in2(v2);
    LegacyFileNameReader r2(in2);
    // The volume Root adds nothing to the POSIX path, and name and extension are joined again.
    EXPECT_EQ(r2.getPath(), std::filesystem::path("/home/me/Song.wav"));
    EXPECT_EQ(r2.getSubpath(), "");
}
