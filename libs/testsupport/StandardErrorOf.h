#pragma once
// What a piece of code writes to standard error (file descriptor 2, so the output of C stdio,
// iostreams and the libraries under test alike).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace ZT::TEST {

template <class F>
std::string stderrOf(F&& f) {
    std::fflush(stderr);
    char path[] = "/tmp/zt_stderrXXXXXX";
    const int fd = ::mkstemp(path);
    const int saved = ::dup(2);
    ::dup2(fd, 2);
    f();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(fd);
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path);
    return text;
}

}  // namespace ZT::TEST
