/*
 * Gives the memory stream's virtual destructor one out-of-line definition.
 */
#include "MemoryStream_GP.h"

namespace ZT::GP {

MemoryStream::~MemoryStream() = default;

}  // namespace ZT::GP
