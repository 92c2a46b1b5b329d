// Close-on-exec file streams: a program a host starts while one is open, or while a function of
// ours holds a file through one, holds none of our files; otherwise they behave as the standard
// file streams.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DescriptorsOfAChild.h"
#include "DisplayDevices_LINUX.h"
#include "FileManager_LINUX.h"
#include "FileStreams_LINUX.h"
#include "PngFile_LINUX.h"

using ZT::MACOS::InputFileStream;
using ZT::MACOS::OutputFileStream;
namespace fs = std::filesystem;

namespace {

bool holds(const std::string& listing, const fs::path& file) {
    return listing.find(file.string() + "\n") != std::string::npos;
}

// How many descriptors of this process are open on the file.
int openHere(const fs::path& file) {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (fs::read_symlink(it->path(), ec2) == file) ++n;
    }
    return n;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileStreams : public ::testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "zt-streams-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_dir = fs::canonical(templ);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
};

}  // namespace

// The standard stream beside them shows that the child's listing sees what it inherits.
TEST_F(FileStreams, AProgramStartedWhileOneIsOpenHoldsNoneOfItsFiles) {
    const fs::path read = m_dir / "read", written = m_dir / "written", standard = m_dir / "standard";
    std::ofstream(read) << "text";
    std::ofstream(standard) << "text";
    InputFileStream in(read);
    OutputFileStream out(written);
    std::ifstream inherited(standard);
    ASSERT_TRUE(in.is_open() && out.is_open() && inherited.is_open());
    const std::string listing = ZT::TEST::descriptorsOfAChild();
    EXPECT_TRUE(holds(listing, standard)) << listing;
    EXPECT_FALSE(holds(listing, read)) << listing;
    EXPECT_FALSE(holds(listing, written)) << listing;
}

TEST_F(FileStreams, BehaveAsTheStandardFileStreams) {
    const std::string bytes("a\r\nb\0\xff\n", 7);
    const fs::path file = m_dir / "file";
    std::ofstream(file, std::ios::binary) << bytes << std::string(1000, 'x');
    {
        // An existing file is emptied first; the bytes go out as they are.
        OutputFileStream out(file);
        out << bytes;
        out.close();
        EXPECT_FALSE(out.fail());
    }
    EXPECT_EQ(readAll(file), bytes);
    {
        InputFileStream in(file);
        const std::string back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(back, bytes);
    }
    // A new file gets the mode the standard stream gives it.
    OutputFileStream(m_dir / "new") << "x";
    std::ofstream(m_dir / "standard") << "x";
    EXPECT_EQ(fs::status(m_dir / "new").permissions(), fs::status(m_dir / "standard").permissions());
    // Opens that fail leave the stream failed, not bad; a write that fails shows at the close.
    InputFileStream missing(m_dir / "missing");
    OutputFileStream nowhere(m_dir / "missing" / "file");
    for (std::ios* s : {static_cast<std::ios*>(&missing), static_cast<std::ios*>(&nowhere)})
        EXPECT_EQ(s->rdstate(), std::ios::failbit);
    EXPECT_FALSE(missing.is_open() || nowhere.is_open());
    OutputFileStream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    full << "x";
    EXPECT_FALSE(full.fail()) << "still buffered";
    full.close();
    EXPECT_TRUE(full.fail());
}

// Each function is held on a named pipe (reading it while it stays empty, or writing more than
// it takes) while a program starts.
TEST_F(FileStreams, AProgramStartedWhileAFunctionHoldsAFileHoldsNoneOfIt) {
    const fs::path drm = fs::path(ZT_TEST_DATA_DIR) / "drm" / "two";
    // A noise image: its PNG file is larger than any pipe.
    const int side = 640;
    std::vector<uint8_t> noise(size_t(side) * side * 4);
    uint32_t state = 1;
    for (uint8_t& b : noise) b = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* what;
        const char* pipe;  // under the folder
        bool writes;
        std::function<void(const fs::path& dir)> run;
    };
    const Case cases[] = {
        {"display device names", "pci.ids", false,
         [&](const fs::path& dir) { ZT::MACOS::DisplayDevices::list(drm.string(), (dir / "pci.ids").string()); }},
        {"package info", "Contents/PkgInfo", false,
         [](const fs::path& dir) {
             std::uint32_t type = 0, creator = 0;
             ZT::MACOS::getPackageInfoInDirectory(dir.string(), type, creator);
         }},
        {"PNG read", "image.png", false,
         [](const fs::path& dir) {
             ZT::WINSYS::PngImage image;
             ZT::WINSYS::readPNGFile((dir / "image.png").string(), image);
         }},
        {"PNG write", "image.png.tmp", true,
         [&](const fs::path& dir) {
             ZT::WINSYS::writePNG((dir / "image.png").string(), noise.data(), side, side, size_t(side) * 4, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = m_dir / c.what, pipe = dir / c.pipe;
        fs::create_directories(pipe.parent_path());
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        // Our end: for a reader, a writer that never writes; for a writer, a reader that reads
        // once the function is held.
        const int end = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(end, 0);
        std::atomic<bool> done{false};
        std::thread function([&] {
            c.run(dir);
            done = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (openHere(pipe) < 2 && !done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool held = openHere(pipe) >= 2;
        const std::string listing = held ? ZT::TEST::descriptorsOfAChild() : std::string();
        // Let the function go: room for a writer until it is done, an end of file for a reader.
        if (c.writes) {
            char buffer[65536];
            while (!done) {
                pollfd p{end, POLLIN, 0};
                ::poll(&p, 1, 10);
                [[maybe_unused]] const ssize_t n = ::read(end, buffer, sizeof buffer);
            }
        }
        ::close(end);
        function.join();
        ASSERT_TRUE(held);
        EXPECT_FALSE(holds(listing, pipe)) << listing;
    }
}
