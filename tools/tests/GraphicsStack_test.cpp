// A host process that opens, queries and closes a bundle for a user who never opted in to usage
// reporting loads no graphics stack: the OpenGL question of usage reporting (libEGL, a driver
// and its compiler) is asked only for events that are sent. Each case runs in a child process,
// since another test of this process may have loaded libEGL, and reads the child's memory map.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PluginHost_TOOLS.h"
#include "TemporaryUserFolders.h"

using ZT::TOOLS::PluginHost;

namespace {

std::string mappedGraphicsLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line))
        for (const char* name : {"/libEGL", "/libGLX", "_dri.so", "/libLLVM", "/libgbm"})
            if (line.find(name) != std::string::npos && found.find(name) == std::string::npos)
                found += std::string(name) + " ";
    return found;
}

// Empty when the bundle was opened, queried and closed with no graphics library mapped after.
std::string openQueryAndClose(const std::string& bundle) {
    PluginHost host;
    std::string error;
    if (!host.load(bundle, error)) return "not loaded: " + error;
    AEffect* e = host.createInstance();
    if (!e) return "no instance";
    char text[256] = {};
    e->dispatcher(e, effGetEffectName, 0, 0, text, 0.f);
    for (VstInt32 i = 0; i < e->numParams; ++i) {
        e->dispatcher(e, effGetParamName, i, 0, text, 0.f);
        e->dispatcher(e, effGetParamDisplay, i, 0, text, 0.f);
    }
    for (VstInt32 p = 0; p < e->numPrograms; ++p) e->dispatcher(e, effGetProgramNameIndexed, p, 0, text, 0.f);
    void* chunk = nullptr;
    e->dispatcher(e, effGetChunk, 0, 0, &chunk, 0.f);
    host.closeInstance(e);
    const std::string mapped = mappedGraphicsLibraries();
    return mapped.empty() ? std::string() : "mapped: " + mapped;
}

// Runs f in a child process; what it reported (empty: all held).
template <typename F>
std::string reportOfChild(F f) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = f();
        [[maybe_unused]] ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child did not end cleanly)";
    return report;
}

class GraphicsStack : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(GraphicsStack, NeverOptedInOpeningQueryingAndClosingLoadsNoGraphicsLibrary) {
    if (!mappedGraphicsLibraries().empty()) GTEST_SKIP() << "an earlier test of this process loaded them";
    const std::filesystem::path root = ZT::TOOLS::TEST::makeTemporaryUserRoot("zt_graphics_");
    const std::string bundle = std::string(ZT_BUNDLE_DIR) + "/" + GetParam() + ".vst";
    EXPECT_EQ(reportOfChild([&] { return openQueryAndClose(bundle); }), "");
    ZT::TOOLS::TEST::removeTemporaryRoot(root);
}

INSTANTIATE_TEST_SUITE_P(Bundles, GraphicsStack, ::testing::Values("MirelEQ", "MirelBusComp"));
