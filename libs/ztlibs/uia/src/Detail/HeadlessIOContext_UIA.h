#pragma once
// The event queue of the headless application, where headless cross-thread posts go. Published
// by the headless application for its lifetime; every use holds the lock, so a post never
// reaches a queue that is being destroyed.
#include <boost/asio/io_context.hpp>

#include <mutex>

namespace ZT::UIA::DETAIL {

std::mutex& ioContextMutex();
// Guarded by ioContextMutex(); null when no headless application exists.
boost::asio::io_context*& ioContext();

}  // namespace ZT::UIA::DETAIL
