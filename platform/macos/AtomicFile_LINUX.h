#pragma once
// Replaces a whole file at once: the data goes to a temporary file beside it
// ("<file>.tmp.<pid>.<n>", a name that the owner of a folder can recognise as left by a writer
// that was killed, with an unpredictable n; made only where no file or link is), which is then
// renamed over the file, so that a reader or a kill never meets half a file. Whether the new file
// also survives a crash or a power cut right after depends on the waits for the disk asked for.
#include <cstdint>
#include <string>
#include <string_view>

namespace ZT::MACOS {

enum eDiskWait : unsigned {
    eNoSync = 0,
    eSyncFile = 1,    // the data is on the disk before the rename
    eSyncFolder = 2,  // the rename is on the disk before the call returns
    eDurable = eSyncFile | eSyncFolder,
    eNoReplace = 4,   // an existing file stays: the call fails with errno EEXIST
};

// True when the file holds `data` (also when only the folder's sync failed after the rename); on
// failure the old file is untouched, the temporary file removed and errno tells why. Any thread;
// writers of one file are told apart by the name of their temporary file. eNoReplace works on file
// systems without hard links too.
bool writeFileAtomically(const std::string& path, std::string_view data, unsigned diskWaits);

// Gives the file `from` the name `to` where no file or link holds it, else fails with EEXIST;
// on file systems without hard links too.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
// The same with both names inside the folder open as `folderFd`.
bool renameWithoutReplacing(int folderFd, const std::string& from, const std::string& to);

// A number no other program can guess, for the names of files made beside others.
uint64_t unpredictableNumber() noexcept;

}  // namespace ZT::MACOS
