/*
 * Serialises a preset as four RIFF chunks, either to a stream or to a path. The path version runs
 * the stream version on a temporary file, syncs and closes it, then renames it over the target.
 * Each step runs only if the ones before it succeeded, and a failure removes the temporary file.
 */
#include "DLVWriter_DLV.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>
#include <system_error>

#include "DLVFormat_DLV.h"
#include "FileStreams_LINUX.h"
#include "Riff_DLV.h"
#include "VSTMagic_DLV.h"

namespace dlvf::DLVWriter::v1 {

using namespace dlvf::DETAIL;

namespace {

// The form header, four chunk headers and the metadata must fit the form's u32 size too.
constexpr std::size_t kMaxPluginData = std::numeric_limits<uint32_t>::max() - (1u << 20);
constexpr int kTempNameAttempts = 16;

// Creates an empty file of a fresh name beside the target (never an existing one).
bool createTemporary(const std::filesystem::path& target, std::filesystem::path& temp) {
    std::random_device device;
    std::mt19937_64 rng((static_cast<uint64_t>(device()) << 32) ^ device());
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        char suffix[32];
        // A dot, 16 hex digits, ".tmp" and the terminator take 22 of the 32 bytes.
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
        temp = target;
        temp += suffix;
        // O_EXCL makes creation fail on an existing name, so a file belonging to someone else is
        // never opened here.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        // Only a name collision is worth another try; a missing directory or denied permission
        // would fail the same way each time.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool syncFile(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The result is kept first so that the descriptor is closed even when fsync fails.
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

bool write(const DLVFile& file, std::ostream& out) {
    // Comparing with goodbit also refuses a stream that has only eofbit set.
    if (out.rdstate() != std::ios::goodbit || !file.getVSTMagic().has_value() ||
        file.getPluginData().size() > kMaxPluginData)
        return false;
    const uint32_t magic = *file.getVSTMagic();
    const std::vector<uint8_t>& data = file.getPluginData();
    riff::write(out, kFormType,
                {
                    {kSoundInfoTag, kChunkVersion, [&](std::ostream& s) { file.getSoundInfo().write(s); }},
                    {kControllerMapsTag, kChunkVersion, [&](std::ostream& s) { file.getControllerMaps().write(s); }},
                    {kPluginIdTag, kChunkVersion, [&](std::ostream& s) { writeVSTMagic(s, magic); }},
                    {kPluginChunkTag, kChunkVersion,
                     [&](std::ostream& s) {
                         s.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
                     }},
                });
    out.flush();
    return !out.fail();
}

bool write(const DLVFile& file, const std::filesystem::path& path) {
    // Checked before the temporary file is created, so a file without a magic never touches the
    // disk.
    if (!file.getVSTMagic().has_value())
        return false;
    std::filesystem::path temp;
    if (!createTemporary(path, temp))
        return false;
    bool ok = false;
    {
        ZT::MACOS::OutputFileStream out(temp);
        ok = out.is_open() && write(file, out);
        // Closing flushes what is still buffered, so a full disk may show only here; the state is
        // therefore tested again afterwards.
        out.close();
        ok = ok && !out.fail();
    }
    ok = ok && syncFile(temp);
    std::error_code ec;
    if (ok) {
        // The temporary file lies in the target's directory, so the rename stays within one file
        // system and replaces the old file in one step.
        std::filesystem::rename(temp, path, ec);
        ok = !ec;
    }
    if (!ok)
        std::filesystem::remove(temp, ec);
    return ok;
}

}  // namespace dlvf::DLVWriter::v1
