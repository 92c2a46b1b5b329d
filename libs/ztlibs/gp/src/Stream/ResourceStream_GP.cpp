/*
 * Gives the resource stream's virtual destructor one out-of-line definition.
 */
#include "ResourceStream_GP.h"

namespace ZT::GP {

ResourceStream::~ResourceStream() = default;

}  // namespace ZT::GP
