#include "FileStream_GP.h"

namespace ZT::GP {

FileStream::~FileStream() = default;

}  // namespace ZT::GP
