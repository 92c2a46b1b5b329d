#pragma once
// One instance of the test component under a preset manager, and memory streams for the host
// chunk, shared by the preset manager tests of both preset formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CompTestSupport.h"
#include "MemoryStream_GP.h"
#include "Message_GP.h"

namespace ZT::EFK::DB::TEST {

using Bytes = std::vector<uint8_t>;

struct WriteStream : ZT::GP::MemoryStream {
    WriteStream() { m_storage.init(ZT::GP::IStorage::eReadWrite, size_t(0x1000), size_t(0x1000)); }
    Bytes bytes() const { return Bytes(getData(), getData() + getDataLength()); }
    void raw(const Bytes& b) { writeRaw(b.data(), b.size()); }
};

struct ReadStream : ZT::GP::MemoryStream {
    explicit ReadStream(Bytes data) : m_data(std::move(data)) {
        m_storage.init(ZT::GP::IStorage::eRead, m_data.data(), m_data.size());
    }
    Bytes m_data;
};

// Interface, gain component, manager and preset manager, initialised at 44.1 kHz with
// 128-frame control blocks.
template <class Interface, class PresetManager>
struct PresetManagerInstance {
    PresetManagerInstance() {
        ok = comp.init(mgr);
        comp.setSampleRate(44100.f, 128);
    }
    ZT::EFK::COMP::ParameterBase& gainParam() {
        return *static_cast<ZT::EFK::TEST::GainAU&>(*comp.getAudio()).findParameterByID("GAIN");
    }
    float gain() { return gainParam().getNormedValue(); }
    void setGain(float v) { gainParam().setValue(v); }
    // The bytes the preset manager hands the host as its chunk.
    Bytes chunk() {
        WriteStream s;
        EXPECT_TRUE(pm.save(s));
        return s.bytes();
    }
    bool load(const Bytes& b) {
        ReadStream s(b);
        return pm.load(s);
    }

    Interface iface;
    ZT::EFK::TEST::GainComponent comp;
    ZT::EFK::COMP::Manager mgr{iface, comp};
    PresetManager pm{comp};
    bool ok = false;
};

// A temporary folder for preset files, named after the test, and message boxes caught instead
// of shown.
class PresetFilesTest : public testing::Test {
protected:
    explicit PresetFilesTest(std::string folderPrefix) : m_folderPrefix(std::move(folderPrefix)) {}
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                (m_folderPrefix + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        ZT::GP::Message::s_showMessageFunctor = [this](ZT::GP::CharSequence<char> text, auto, auto, auto,
                                                       const char*) {
            m_messages.emplace_back(text.data(), text.size());
            return ZT::GP::Message::eButtonOk;
        };
    }
    void TearDown() override {
        ZT::GP::Message::s_showMessageFunctor = nullptr;
        std::filesystem::remove_all(m_dir);
    }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
    std::vector<std::string> m_messages;

private:
    std::string m_folderPrefix;
};

}  // namespace ZT::EFK::DB::TEST
