// libFuzzer target over the multi-part file container reader. The input's first two bytes
// (little-endian) choose where part 1 begins (0 or past the end: one part); the rest is the
// container. Items are opened by name and by index and read to their end.
// (.cc: the library's source glob takes *.cpp only, so this file stays out of zt_gp.)
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FileContainerItemStorage_GP.h"
#include "FileContainerStorage_GP.h"
#include "FileName_GP.h"

namespace {

const std::filesystem::path& workDir()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zt_fuzz_container_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void writeFile(const std::filesystem::path& p, const uint8_t* data, size_t n)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ZT::GP;
    if (size < 2)
        return 0;
    const size_t split = data[0] | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    const auto file = workDir() / "c.bin";
    std::error_code ec;
    std::filesystem::remove(workDir() / "c.part1", ec);
    if (split > 0 && split < size) {
        writeFile(file, data, split);
        writeFile(workDir() / "c.part1", data + split, size - split);
    } else {
        writeFile(file, data, size);
    }

    FileContainerStorage c;
    if (c.open(file, "", IStorage::eRead, false, INT64_MAX)) {
        FileContainerParser::tContentParseInfo info;
        for (uint32_t index : {0u, 1u, 7u})
            c.getContentInfoOfItem(index, FileContainer::kAnyVersion, info);
        c.getContentInfoOfItem("a", 2, info);
        uint8_t buf[512];
        c.seek64(0, IStorage::eSeekStart);
        while (c.read(buf, sizeof(buf)) == sizeof(buf)) {
        }
    }
    const std::string base = FileName(file).getPath();
    for (const char* sub : {"<a", "<<0>", "<<7>", "<a<b"}) {
        FileContainerItemStorage item;
        if (!item.open(FileName(base + sub), IStorage::eRead, IStorage::eNoLock))
            continue;
        uint8_t buf[512];
        while (item.read(buf, sizeof(buf)) == sizeof(buf)) {
        }
    }
    return 0;
}
