#pragma once
// Creating empty files for file names, and the sizes of files. Static members only; any thread.
#include <cstdint>

namespace ZT::GP {

class FileName;

class FileManager {
public:
    // Creates the empty file a name of a file (mode 1) with a type refers to, in a folder that
    // exists, with the type's first Finder type code and the application's signature as its
    // creator (kept where the file system allows). True also when a folder, or a plain file
    // named without a subpath, is there already.
    static bool createFile(const FileName& name);
    // Bytes in the file; 0 when it cannot be told.
    static int64_t getFileSize(const FileName& name);
};

}  // namespace ZT::GP
