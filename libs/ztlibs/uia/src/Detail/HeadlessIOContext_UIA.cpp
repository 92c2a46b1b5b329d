/*
 * Creates the queue pointer and its lock as function statics, so each exists from first use.
 */
#include "HeadlessIOContext_UIA.h"

namespace ZT::UIA::DETAIL {

std::mutex& ioContextMutex() {
    static std::mutex s_mutex;
    return s_mutex;
}

boost::asio::io_context*& ioContext() {
    static boost::asio::io_context* gIOContext = nullptr;
    return gIOContext;
}

}  // namespace ZT::UIA::DETAIL
