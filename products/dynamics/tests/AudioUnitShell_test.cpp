// The Audio Unit shell's plain parts: the will-terminate registry, the legacy entry's trace
// lines and exception statuses, and the host table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>

#include "ApplicationEvents_EFK.h"
#include "CAXException_AUSDK.h"
#include "CursorStatics_EFK.h"
#include "EntryTrace_EFK.h"
#include "HostInfo_EFK.h"
#include "SelectorControlEFK_EFK.h"
#include "ValueEditControlEFK_EFK.h"
#include "XYControl_EFK.h"

using ZT::AU::ApplicationEvents;
using ZT::AU::HostInfo;

namespace {
// Exercises small pieces of the shell by calling them directly in the test process, with no bundle
// loaded and no unit opened. Most checks feed one input to one function and compare the exact
// result. The registry and the cursor settings are static state that outlives a test, so the tests
// using them put known values in first and leave the registry empty and the cursor values at
// start-up when they end. The two counters here are how the registry test sees which callback ran
// and how often.
int s_iFirst = 0;
int s_iSecond = 0;
void first() { ++s_iFirst; }
void second() { ++s_iSecond; }
}  // namespace

// A registration's callback runs only when it is unregistered with its own type: the close
// paths (type 0) never run a will-terminate callback.
TEST(AudioUnitShell, RegistryKeepsTheFirstRegistrationAndCallsOnlyOnItsOwnType) {
    // The counters are zeroed so the test also holds when repeated in one process. The size checks
    // below count the whole registry, so it must be empty on entry.
    s_iFirst = s_iSecond = 0;
    int a = 0, b = 0, c = 0;
    ApplicationEvents::registerListener(&a, &first, ApplicationEvents::eWillTerminate);
    // The later counts prove this is ignored: after the notification s_iFirst is 1 and s_iSecond
    // still 0. Had this call replaced the first one, the two would be swapped.
    ApplicationEvents::registerListener(&a, &second, ApplicationEvents::eWillTerminate);  // ignored
    ApplicationEvents::registerListener(&b, &second, ApplicationEvents::eWillTerminate);
    ApplicationEvents::registerListener(&c, &second, ApplicationEvents::eNone);
    EXPECT_EQ(ApplicationEvents::size(), 3u);

    ApplicationEvents::unregisterListener(&b, ApplicationEvents::eNone);  // removed, nothing called
    EXPECT_EQ(s_iSecond, 0);
    EXPECT_FALSE(ApplicationEvents::isRegistered(&b));
    int unknown = 0;
    // An address that was never registered must be harmless: the entries for a and c stay, which
    // gives the 2 below.
    ApplicationEvents::unregisterListener(&unknown, ApplicationEvents::eWillTerminate);
    EXPECT_EQ(ApplicationEvents::size(), 2u);

    // The notification reaches the will-terminate observers only, each once.
    ApplicationEvents::postWillTerminate();
    // The second post shows that notified observers are dropped from the registry: s_iFirst stays
    // at 1 instead of reaching 2.
    ApplicationEvents::postWillTerminate();
    EXPECT_EQ(s_iFirst, 1);
    EXPECT_EQ(s_iSecond, 0);
    EXPECT_FALSE(ApplicationEvents::isRegistered(&a));
    EXPECT_TRUE(ApplicationEvents::isRegistered(&c));
    ApplicationEvents::unregisterListener(&c, ApplicationEvents::eNone);
    EXPECT_EQ(s_iSecond, 1);  // registered with type 0, unregistered with type 0
    EXPECT_EQ(ApplicationEvents::size(), 0u);
}

TEST(AudioUnitShell, TraceLinesAreByteExactAndCutAtTheBuffer) {
    // The head is followed by room for four more arguments, so rest[i] lies where argument i + 1
    // is read: rest[0] is the second argument and rest[3] the fifth.
    struct {
        ComponentParameters head;
        long rest[4];
    } call{};
    char line[512];
    // Only the selector and the size are overwritten, so arguments stored in the record stay in
    // place from one call to the next. The string is built from the returned length, so a selector
    // that writes no line must return 0 to match "", and a counted terminator would show as a
    // mismatch.
    auto text = [&](SInt16 what, UInt8 paramSize) {
        call.head.what = what;
        call.head.paramSize = paramSize;
        const size_t n = ZT::AU::formatEntryTrace(&call.head, line, sizeof line);
        return std::string(line, n);
    };
    struct Case {
        SInt16 what;
        const char* line;
    };
    // The last three selectors expect an empty text: for them no line is produced at all, not even
    // the prefix.
    for (const Case c : {Case{1, "  AudioUnitEffect Event: kAudioUnitInitializeSelect\n"},
                         Case{2, "  AudioUnitEffect Event: kAudioUnitUninitializeSelect\n"},
                         Case{6, "  AudioUnitEffect Event: kAudioUnitGetParameterSelect\n"},
                         Case{7, "  AudioUnitEffect Event: kAudioUnitSetParameterSelect\n"},
                         Case{17, "  AudioUnitEffect Event: kAudioUnitScheduleParametersSelect\n"},
                         Case{257, "  AudioUnitEffect Event: kMusicDeviceMIDIEventSelect\n"},
                         Case{262, "  AudioUnitEffect Event: kMusicDeviceStopNoteSelect\n"},
                         Case{513, "  AudioUnitEffect Event: kAudioOutputUnitStartSelect\n"},
                         Case{514, "  AudioUnitEffect Event: kAudioOutputUnitStopSelect\n"},
                         Case{-3, "  AudioUnitEffect Event: kComponentCanDoSelect\n"},
                         Case{-2, "  AudioUnitEffect Event: kComponentCloseSelect\n"},
                         Case{14, ""}, Case{8, ""}, Case{300, ""}})
        EXPECT_EQ(text(c.what, 0), c.line) << c.what;

    EXPECT_EQ(text(-1, 0), "  AudioUnitEffect Event: kComponentOpenSelect - 0 params\n");
    // The size is in bytes and only whole words count as parameters: with an 8-byte long, 1 / 8
    // gives 0, the same line as for size 0.
    EXPECT_EQ(text(-1, 1), "  AudioUnitEffect Event: kComponentOpenSelect - 0 params\n");
    call.head.params[0] = 0xAB;
    call.rest[0] = 0x1F;
    call.rest[1] = 0;
    // Three words print in stored order, in upper-case hexadecimal without padding, and a zero
    // still prints as 0x0.
    EXPECT_EQ(text(-1, 3 * sizeof(long)), "  AudioUnitEffect Event: kComponentOpenSelect - (0xAB, 0x1F, 0x0)\n");

    // Clearing the first word leaves the id only in the last one, so a formatter that read the id
    // from the front would see 0 and not 8.
    call.head.params[0] = 0;
    call.rest[3] = 8;  // the property id: first of five arguments, stored last
    EXPECT_EQ(text(4, 5 * sizeof(long)), "  AudioUnitEffect Event: kAudioUnitGetPropertySelect - kAudioUnitProperty_StreamFormat\n");
    call.rest[3] = 3001;
    EXPECT_EQ(text(5, 5 * sizeof(long)),
              "  AudioUnitEffect Event: kAudioUnitSetPropertySelect - kAudioUnitProperty_SpeakerConfiguration\n");
    call.rest[3] = 2001;
    EXPECT_EQ(text(3, 5 * sizeof(long)),
              "  AudioUnitEffect Event: kAudioUnitGetPropertyInfoSelect - kAudioOutputUnitProperty_IsRunning\n");
    // These ids silence the whole line, although the same selector with id 8 printed one above.
    for (long id : {7L, 19L, 29L, 101110L}) {
        call.rest[3] = id;
        EXPECT_EQ(text(4, 5 * sizeof(long)), "") << id;
    }

    // Sixteen bytes hold 15 characters and the terminator. The result is the length actually
    // written, unlike snprintf, which returns the length the full line would need.
    char small[16];
    call.head.what = 1;
    EXPECT_EQ(ZT::AU::formatEntryTrace(&call.head, small, sizeof small), 15u);
    EXPECT_EQ(std::string(small), "  AudioUnitEffe");
}

TEST(AudioUnitShell, HostCodesFromTheBundleIdentifierByPrefix) {
    struct Case {
        const char* identifier;
        int code;
    };
    // A longer identifier matches by its start, so "com.apple.logic10" gives 1 as
    // "com.apple.logic" does, while "com.apple.logi" is one letter short and gives 0, the code for
    // an unlisted or empty identifier.
    for (const Case c : {Case{"com.apple.logic10", 1}, Case{"com.apple.logic", 1}, Case{"com.apple.logi", 0},
                         Case{"com.apple.garageband10", 12}, Case{"com.apple.audio.aulab", 3},
                         Case{"com.apple.mainstage3", 4}, Case{"com.ableton.live", 5},
                         Case{"com.motu.DigitalPerformer", 7}, Case{"com.bias-inc.peak", 8},
                         Case{"com.cockos.reaper", 11}, Case{"org.example.host", 0}, Case{"", 0}})
        EXPECT_EQ(HostInfo::hostCodeFor(c.identifier), c.code) << c.identifier;

    // A bundle without an identifier names itself by its path; no bundle at all is unknown.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "mireldynamics_hostinfo";
    // The folder name is fixed, so an Info.plist left by an earlier run would give the bundle an
    // identifier and break the first group of checks.
    std::filesystem::remove_all(root);
    const std::filesystem::path dir = root / "Host.app";
    std::filesystem::create_directories(dir / "Contents");
    // One object goes through all three calls on purpose: each must replace what the one before
    // left, down to the last, which has to clear the name "Reaper".
    HostInfo info;
    info.initFromBundle(dir.string());
    // Code 9 marks a bundle that has no identifier, distinct from the 0 of an identifier that is
    // not in the table.
    EXPECT_EQ(info.m_iHostCode, 9);
    EXPECT_EQ(info.m_sName, dir.string());
    EXPECT_EQ(info.m_sBundleIdentifier, dir.string());
    EXPECT_EQ(info.m_iVersion, 0u);

    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the next call reads it.
    std::ofstream(dir / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.cockos.reaper</string>"
           "<key>CFBundleName</key><string>Reaper</string>"
           "<key>CFBundleVersion</key><string>7.1.2</string></dict></plist>\n";
    info.initFromBundle(dir.string());
    EXPECT_EQ(info.m_iHostCode, 11);
    EXPECT_EQ(info.m_sName, "Reaper");
    EXPECT_EQ(info.m_sVersionString, "7.1.2");
    // Each version part takes one byte from the top: 7, 1 and 2 become 07, 01 and 02, and the
    // lowest byte stays 00.
    EXPECT_EQ(info.m_iVersion, 0x07010200u);

    info.initFromBundle("");
    EXPECT_EQ(info.m_iHostCode, 0);
    EXPECT_TRUE(info.m_sName.empty());
}

// The legacy entry answers an exception with the status this mapping gives.
TEST(AudioUnitShell, ExceptionsBecomeStatuses) {
    // The thrower runs inside the guarded call, so noErr could come back only if nothing was
    // thrown.
    auto statusOf = [](auto thrower) { return CallGuarded([&]() -> OSStatus { thrower(); return noErr; }); };
    EXPECT_EQ(statusOf([] { throw CAXException("initialise", -10875); }), -10875);
    EXPECT_EQ(statusOf([] { throw std::bad_alloc(); }), -108);
    EXPECT_EQ(statusOf([] { throw int(-193); }), -193);
    EXPECT_EQ(statusOf([] { throw short(-1); }), -1);  // widened with its sign, not 65535
    // A C++ handler for int does not catch a short, so short needs handling of its own. The value
    // 7 proves it is there, since -1 above is also the fallback for unrecognised exceptions.
    EXPECT_EQ(statusOf([] { throw short(7); }), 7);
    EXPECT_EQ(statusOf([] { throw std::runtime_error("other"); }), -1);
    EXPECT_EQ(statusOf([] { throw "text"; }), -1);
}

TEST(AudioUnitShell, HostCodesSetTheControlsCursorStatics) {
    using ZT::EFK::GUI::SelectorControlEFK;
    using ZT::EFK::GUI::ValueEditControlEFK;
    using ZT::EFK::GUI::XYControl;
    struct Case {
        int hostCode;
        int offsetY;  // both tracking offsets Y; X stays 0
        bool hide;    // every hide-on-drag flag
    };
    // Code 11 sets the offsets and keeps hiding on, code 7 only turns hiding off, and the other
    // three leave every value as it was set before the call.
    const Case cases[] = {{11, -30, true}, {7, 5, false}, {0, 5, true}, {1, 5, true}, {9, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostCode);
        // The offsets 3 and 5 differ from the start-up value 0, so a setting left alone can be
        // told from one that was set to 0.
        SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX = XYControl::s_iHiddenCursorPosTrackingOffsetX = 3;
        SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY = XYControl::s_iHiddenCursorPosTrackingOffsetY = 5;
        SelectorControlEFK::s_bHideCursorOnDrag = XYControl::s_bHideCursorOnDrag = true;
        ValueEditControlEFK::s_bHideCursorOnDrag = true;
        ZT::EFK::APP::applyHostCursorStatics(c.hostCode);
        // Only code 11 writes the X offset, to 0; for the other codes the 3 set above must
        // survive.
        const int offsetX = c.hostCode == 11 ? 0 : 3;
        EXPECT_EQ(SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX, offsetX);
        EXPECT_EQ(XYControl::s_iHiddenCursorPosTrackingOffsetX, offsetX);
        EXPECT_EQ(SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY, c.offsetY);
        EXPECT_EQ(XYControl::s_iHiddenCursorPosTrackingOffsetY, c.offsetY);
        EXPECT_EQ(SelectorControlEFK::s_bHideCursorOnDrag, c.hide);
        EXPECT_EQ(XYControl::s_bHideCursorOnDrag, c.hide);
        EXPECT_EQ(ValueEditControlEFK::s_bHideCursorOnDrag, c.hide);
    }
    // Back to the start-up values for the rest of the program.
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetX = XYControl::s_iHiddenCursorPosTrackingOffsetX = 0;
    SelectorControlEFK::s_iHiddenCursorPosTrackingOffsetY = XYControl::s_iHiddenCursorPosTrackingOffsetY = 0;
    SelectorControlEFK::s_bHideCursorOnDrag = XYControl::s_bHideCursorOnDrag = true;
    ValueEditControlEFK::s_bHideCursorOnDrag = true;
}
