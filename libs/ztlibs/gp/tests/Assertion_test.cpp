/*
 * Exercises the assertion failure path, the message box and the debug trace by replacing
 * process-wide hooks with recorders. The assertion tests install a functor in Message and look at
 * what DoFail asks to show. The message tests mostly go one level lower and replace the runner of
 * the modal alert, so they see the buttons and texts that Message::show builds. The trace tests
 * send output to a temporary file and read it back. Since hooks, modes and filters are global, the
 * TearDown methods clear them; a setting left behind would change the tests that run afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Alert_LINUX.h"
#include "Application_GP.h"
#include "Assertion_GP.h"
#include "DebugTrace_GP.h"
#include "Message_GP.h"

using namespace ZT::GP;

namespace {

// One recorded call of the message functor. The text is an owned copy, but title keeps the
// caller's pointer, so it may only be followed while the caller's string lives; the tests just
// compare it with null.
struct ShownMessage {
    std::string text;
    Message::eType type;
    Message::eButton defaultButton;
    Message::eIcon icon;
    const char* title;
};

// Captures every message box and restores the process-wide settings afterwards.
class AssertionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The functor captures the fixture, so it must be gone before the fixture is destroyed;
        // TearDown sees to that. Answering OK at once keeps DoFail from waiting for anybody.
        Message::s_showMessageFunctor = [this](CharSequence<char> text, Message::eType type, Message::eButton b,
                                               Message::eIcon icon, const char* title) {
            shown.push_back({text.str(), type, b, icon, title});
            return Message::eButtonOk;
        };
    }
    void TearDown() override {
        Message::s_showMessageFunctor = nullptr;
        Assertion::s_bThrowException = false;
        Assertion::s_PreAssertionHandler = nullptr;
        Assertion::s_TerminationHandler = nullptr;
        // The realtime mark belongs to the thread, and the tests share one, so a test that stopped
        // early would otherwise pass its mark on.
        Assertion::clearRealtimeThread();
    }

    // Runs DoFail and returns the text of the exception it throws.
    static std::string failWith(const char* file, int line, const char* message) {
        try {
            Assertion::DoFail(file, line, message);
        } catch (const Assertion::exception& e) {
            return e.what();
        }
        // ADD_FAILURE and not FAIL: FAIL contains a return without a value, which does not compile
        // in a function that returns a string.
        ADD_FAILURE() << "DoFail returned";
        return {};
    }

    std::vector<ShownMessage> shown;
};

}  // namespace

TEST_F(AssertionTest, ReportsFileAndLineInABoxThenThrowsInsteadOfEndingTheProcess) {
    // A null message adds nothing: the exception text ends at the line number, and the box text
    // has no blank line.
    EXPECT_EQ(failWith("Init_GP", 56, nullptr), "Assertion in Init_GP:56");
    // ASSERT and not EXPECT, so that the test stops here when no box was recorded and shown[0]
    // does not exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error Init_GP:56");
    EXPECT_EQ(shown[0].type, Message::eOk);
    EXPECT_EQ(shown[0].defaultButton, Message::eButtonNone);
    EXPECT_EQ(shown[0].icon, Message::eIconInformation);
    EXPECT_EQ(shown[0].title, nullptr);
}

TEST_F(AssertionTest, ReportsTheMessageAfterABlankLine) {
    // The same message is joined in two ways: after one space in the exception text, after two
    // line feeds in the box text.
    EXPECT_EQ(failWith("a.cpp", 7, "bad index"), "Assertion in a.cpp:7 bad index");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Error a.cpp:7\n\nbad index");
}

TEST_F(AssertionTest, DropsMessagesThatAreNotShortPlainAscii) {
    // The case table points into these two strings, so they have to outlive the loop. 1024
    // characters is the shortest length tested that is dropped, 1023 the longest that is kept.
    const std::string long1024(1024, 'm');
    const std::string long1023(1023, 'm');
    struct Case {
        const char* message;
        bool kept;
    } cases[] = {
        {long1024.c_str(), false},
        {"caf\xc3\xa9", false},
        {long1023.c_str(), true},
        {"", true},
    };
    for (const Case& c : cases) {
        // Every failure appends a box, so without this the size check would fail from the second
        // case on.
        shown.clear();
        failWith("f.cpp", 1, c.message);
        ASSERT_EQ(shown.size(), 1u);
        // The limit holds for the finished text too: "Error f.cpp:1" and two line feeds take 15
        // characters, so of the 1023 kept letters only 1008 remain. The empty message counts as
        // kept and still adds its two line feeds; a dropped one leaves just the first line.
        EXPECT_EQ(shown[0].text, c.kept ? ("Error f.cpp:1\n\n" + std::string(c.message)).substr(0, 1023) : "Error f.cpp:1")
            << "message length " << std::strlen(c.message);
    }
}

TEST_F(AssertionTest, CutsLongTextsTo1023Characters) {
    // The file name alone overflows both texts. "Error " takes 6 characters and leaves room for
    // 1017 letters; "Assertion in " takes 13 and leaves room for 1010. Neither the line number nor
    // the message fits any more.
    const std::string file(1023, 'f');
    const std::string message(1023, 'm');
    const std::string what = failWith(file.c_str(), 12, message.c_str());
    EXPECT_EQ(what.size(), 1023u);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(what.rfind("Assertion in fff", 0), 0u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.size(), 1023u);
    EXPECT_EQ(shown[0].text.rfind("Error fff", 0), 0u);
}

TEST_F(AssertionTest, ExceptionModeThrowsWithoutAnyReport) {
    Assertion::s_bThrowException = true;
    bool hookCalled = false;
    // The handler is a lambda without captures, which can still use a static variable; the pointer
    // leads it to this test's flag.
    static bool* s_pHook;
    s_pHook = &hookCalled;
    Assertion::s_PreAssertionHandler = [](const char*, int) { *s_pHook = true; };
    // The exception text has the same form as after a full report, although neither the box nor
    // the handler ran.
    EXPECT_EQ(failWith("x.cpp", 3, "msg"), "Assertion in x.cpp:3 msg");
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(hookCalled);
}

TEST_F(AssertionTest, CallsHooksAroundTheReportAndStaysReadyForTheNextFailure) {
    static std::vector<std::string>* s_pEvents;
    std::vector<std::string> events;
    s_pEvents = &events;
    Assertion::s_PreAssertionHandler = [](const char* file, int line) {
        s_pEvents->push_back(std::string("pre ") + file + ":" + std::to_string(line));
    };
    Assertion::s_TerminationHandler = [] { s_pEvents->push_back("termination"); };
    // This replaces the fixture's functor, so shown stays empty here and the box leaves its trace
    // among the events, in order with the two handlers.
    Message::s_showMessageFunctor = [](CharSequence<char>, Message::eType, Message::eButton b, Message::eIcon,
                                       const char*) {
        s_pEvents->push_back("box");
        return b;
    };
    // Failing twice shows that the first failure, which left DoFail by an exception, does not keep
    // the second from being reported in full.
    failWith("h.cpp", 9, nullptr);
    failWith("h.cpp", 10, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"pre h.cpp:9", "box", "termination", "pre h.cpp:10", "box",
                                                "termination"}));
    // The counter reads 1 after both failures; a value that drifted with each exception would show
    // here.
    EXPECT_EQ(s_iAssertReenter.load(), 1);
}

TEST_F(AssertionTest, RealtimeThreadFailsWithoutAModalBox) {
    Assertion::setThreadAsRealtimeThread();
    EXPECT_TRUE(Assertion::isRealtimeThread());
    EXPECT_EQ(failWith("audio.cpp", 5, nullptr), "Assertion in audio.cpp:5");
    EXPECT_TRUE(shown.empty());
    // Starts as true so that only a real answer from the other thread can make the check below
    // pass. The join puts that thread's write before the read.
    bool otherThreadMarked = true;
    std::thread([&] { otherThreadMarked = Assertion::isRealtimeThread(); }).join();
    EXPECT_FALSE(otherThreadMarked);
    Assertion::clearRealtimeThread();
    EXPECT_FALSE(Assertion::isRealtimeThread());
}

TEST_F(AssertionTest, MacroPassesTheSourceLocation) {
    // The macro has to stay exactly two lines below this one. Nothing may be inserted between
    // them, not even a comment, or the expected line number is wrong.
    const int line = __LINE__ + 2;
    try {
        ZT_ASSERT_MSG(1 + 1 == 3, "arithmetic");
        // Reached only if the macro lets a false condition pass.
        FAIL();
    } catch (const Assertion::exception& e) {
        EXPECT_EQ(e.line(), line);
        EXPECT_STREQ(e.message(), "arithmetic");
        // The source path depends on how the compiler was called, so only the file name is looked
        // for.
        EXPECT_NE(std::string(e.file()).find("Assertion_test.cpp"), std::string::npos);
    }
    EXPECT_NO_THROW(ZT_ASSERT(2 + 2 == 4));
}

// Message box ------------------------------------------------------------------------------

namespace {

// The runners set by these tests refer to local variables of the test body, so they must not stay
// installed. Only the runner is cleared here: a test that sets the functor of Message has to clear
// it itself.
class MessageTest : public ::testing::Test {
protected:
    void TearDown() override { ZT::MACOS::Alert::s_modalRunner = nullptr; }
};

}  // namespace

TEST_F(MessageTest, BuildsTheButtonsOfEachTypeInOrder) {
    // The row number is the numeric value of the type, 0 to 5, so the rows must keep the order of
    // Message::eType.
    const std::vector<std::vector<std::string>> expected = {
        {"OK"}, {"OK", "Cancel"}, {"Yes", "No"}, {"Yes", "No", "Cancel"}, {"Retry", "Cancel"},
        {"Abort", "Retry", "Ignore"}};
    for (int type = 0; type < 6; ++type) {
        std::vector<std::string> labels;
        // Plays the user: the runner gets the finished alert and returns the tag of the pressed
        // button, here the first.
        ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert& a) {
            for (const auto& b : a.buttons) labels.push_back(b.label);
            return a.buttons.front().tag;
        };
        Message::show("t", Message::eType(type), Message::eButtonNone, Message::eIconInformation, "x");
        EXPECT_EQ(labels, expected[type]) << "type " << type;
    }
}

TEST_F(MessageTest, MarksTheDefaultButtonAndReturnsThePressedOne) {
    ZT::MACOS::Alert alert;
    ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert& a) {
        // Copied, so that the alert can still be checked after show has returned.
        alert = a;
        return int(Message::eButtonCancel);  // the user presses Cancel
    };
    EXPECT_EQ(Message::show("Save?", Message::eYesNoCancel, Message::eButtonYes, Message::eIconWarning, "Title"),
              Message::eButtonCancel);
    // Yes is the first of Yes, No, Cancel, hence index 0. The answer is Cancel all the same: the
    // default is only marked, and the runner's tag decides.
    ASSERT_EQ(alert.defaultButtonIndex, 0);
    EXPECT_EQ(alert.buttons[0].label, "Yes");
    // The title becomes the alert's main line, and the message itself goes into the smaller
    // informative text.
    EXPECT_EQ(alert.messageText, "Title");
    EXPECT_EQ(alert.informativeText, "Save?");
    EXPECT_EQ(alert.style, ZT::MACOS::Alert::eStyleWarning);
}

TEST_F(MessageTest, DefaultButtonOutsideTheSetMarksNothingAndNullTitleShowsTheAppName) {
    ZT::MACOS::Alert alert;
    ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert& a) {
        alert = a;
        return a.buttons.front().tag;
    };
    // Retry is not among the buttons of eOk, so no index fits and the alert carries -1.
    Message::show("t", Message::eOk, Message::eButtonRetry, Message::eIconDefault, nullptr);
    EXPECT_EQ(alert.defaultButtonIndex, -1);
    EXPECT_EQ(alert.messageText, Application::s_pAppName);
    EXPECT_EQ(alert.style, ZT::MACOS::Alert::eStyleDefault);
}

TEST_F(MessageTest, UnknownTypeShowsNothingAndAnswersTheDefaultButton) {
    bool ran = false;
    ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert&) {
        ran = true;
        return 0;
    };
    // 9 lies outside the known types 0 to 5. No buttons can be built, so the default comes back
    // unchanged without the runner being asked.
    EXPECT_EQ(Message::show("t", Message::eType(9), Message::eButtonRetry, Message::eIconInformation, nullptr),
              Message::eButtonRetry);
    EXPECT_FALSE(ran);
}

// Nothing can wait for a user here: the box answers the button that changes nothing, whatever
// the default, and never a destructive one nobody pressed.
TEST_F(MessageTest, WithoutAWindowSystemTheBoxAnswersTheButtonThatChangesNothing) {
    ::testing::internal::CaptureStderr();
    // No runner is installed in this test. The text goes to standard error, and the answer is
    // Cancel although Retry is the default.
    const Message::eButton b =
        Message::show("disk full", Message::eRetryCancel, Message::eButtonRetry, Message::eIconCritical, "T");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(b, Message::eButtonCancel);
    EXPECT_NE(err.find("disk full"), std::string::npos);
    // In every row the default differs from the expected answer, so a box that merely returned its
    // default would fail.
    const struct {
        Message::eType type;
        Message::eButton defaultButton, answer;
    } cases[] = {
        {Message::eOk, Message::eButtonNone, Message::eButtonOk},
        {Message::eOkCancel, Message::eButtonOk, Message::eButtonCancel},
        {Message::eYesNo, Message::eButtonYes, Message::eButtonNo},
        {Message::eYesNoCancel, Message::eButtonYes, Message::eButtonCancel},
        {Message::eAbortRetryIgnore, Message::eButtonIgnore, Message::eButtonAbort},
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        EXPECT_EQ(Message::show("x", c.type, c.defaultButton, Message::eIconInformation, "T"), c.answer) << c.type;
        EXPECT_EQ(Message::getCancelButton(c.type), c.answer);
    }
    ::testing::internal::GetCapturedStderr();
    // An unknown type has no buttons, so there is no cancel button to name either.
    EXPECT_EQ(Message::getCancelButton(Message::eType(9)), Message::eButtonNone);
    EXPECT_TRUE(Message::getButtons(Message::eType(9)).empty());
}

// A thread's target takes its notices instead of the platform's box and answers OK at once;
// other threads, questions, a declining target and the process-wide functor keep the box.
TEST_F(MessageTest, AThreadsTargetTakesItsNoticesWithoutWaiting) {
    // Records the notices it accepts. Returning false hands the notice back, and the box shows it.
    struct Taking : Message::Target {
        bool accept = true;
        std::vector<std::pair<std::string, std::string>> taken;
        bool takeNotice(const std::string& title, const std::string& text) override {
            if (accept) taken.emplace_back(title, text);
            return accept;
        }
    } target;
    int boxes = 0;
    // Pressing the last button gives No for eYesNo, which tells an answer from the box apart from
    // the default Yes.
    ZT::MACOS::Alert::s_modalRunner = [&](const ZT::MACOS::Alert& a) {
        ++boxes;
        return a.buttons.back().tag;
    };
    {
        const Message::ScopedTarget scope(&target);
        ::testing::internal::CaptureStderr();
        // The null title reaches the target as the application name, as the final comparison
        // shows.
        EXPECT_EQ(Message::show("gone", Message::eOk, Message::eButtonNone, Message::eIconInformation, nullptr),
                  Message::eButtonOk);
        EXPECT_EQ(Message::show("titled", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T"),
                  Message::eButtonOk);
        // Standard error keeps a copy: a report the process ends after is not lost.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("gone"), std::string::npos);
        EXPECT_EQ(boxes, 0);
        // A question waits for its answer: the box asks it.
        EXPECT_EQ(Message::show("sure?", Message::eYesNo, Message::eButtonYes, Message::eIconQuestion, "T"),
                  Message::eButtonNo);
        EXPECT_EQ(boxes, 1);
        // The target belongs to the thread that set it, so a new thread has none and its notice
        // goes to the box.
        std::thread([] {
            Message::show("elsewhere", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T");
        }).join();
        EXPECT_EQ(boxes, 2);
        {
            // A null target inside the outer scope leaves the thread without one, so the box count
            // rises to 3.
            const Message::ScopedTarget none(nullptr);
            Message::show("inner", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T");
            EXPECT_EQ(boxes, 3);
        }
        target.accept = false;
        Message::show("declined", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T");
        EXPECT_EQ(boxes, 4);
        target.accept = true;
        Message::s_showMessageFunctor = [](CharSequence<char>, Message::eType, Message::eButton b, Message::eIcon,
                                           const char*) { return b; };
        // The target accepts again at this point, yet neither it nor the box gets this notice: it
        // is absent from taken, and boxes is still 4 before the last call.
        Message::show("functor", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T");
        // Cleared by hand, since TearDown of this fixture resets only the runner.
        Message::s_showMessageFunctor = nullptr;
    }
    Message::show("after", Message::eOk, Message::eButtonNone, Message::eIconInformation, "T");
    EXPECT_EQ(boxes, 5);
    EXPECT_EQ(target.taken, (std::vector<std::pair<std::string, std::string>>{
                                {Application::s_pAppName, "gone"}, {"T", "titled"}}));
}

// Debug trace --------------------------------------------------------------------------------

namespace {

// Gives each test an empty temporary trace file and ends with the start mode and no listed groups.
// Closing the file also removes it from disk, as tmpfile promises.
class DebugTraceTest : public ::testing::Test {
protected:
    void SetUp() override { s_fErr = std::tmpfile(); }
    void TearDown() override {
        ZT::GP::fcloseall();
        DebugTrace::s_theMode = DebugTrace::eModeNone;
        DebugTrace::clearGroupFilter();
    }
    static std::string traced() {
        std::string out;
        // C requires a reposition between writing and reading the same stream; rewind provides it
        // and makes the reading start at the first line.
        std::rewind(s_fErr);
        // c is an int so that EOF stays distinct from a byte of value 0xFF.
        for (int c; (c = std::fgetc(s_fErr)) != EOF;) out.push_back(char(c));
        return out;
    }
};

}  // namespace

TEST_F(DebugTraceTest, PrintsOnlyAlwaysOnGroupsInTheStartMode) {
    // In the start mode a named group needs a leading '+', which is not printed. A null group, an
    // empty one and a lone '+' leave no name, so their text appears without a prefix.
    DebugTrace::printLine("decodeURI", "hidden");
    DebugTrace::printLine("+UIA::ResourceContainer", "loaded");
    DebugTrace::printLine(nullptr, "plain");
    DebugTrace::printLine("", "empty group");
    DebugTrace::printLine("+", "plus only");
    EXPECT_EQ(traced(), "UIA::ResourceContainer: loaded\nplain\nempty group\nplus only\n");
}

TEST_F(DebugTraceTest, FiltersGroupsByModeAndDottedPrefix) {
    // In mode 1 a group passes if it is listed or continues a listed name with a dot: "ZT.AB" lets
    // "ZT.AB.InterfaceAU" through, but not "ZT.ABC" or the shorter "ZT". Mode 2 passes all but the
    // '-' groups, which must be listed. Mode 7 filters like 0, where '+' still passes.
    struct Case {
        int mode;
        std::vector<std::string> set;
        const char* group;
        bool enabled;
    } cases[] = {
        {1, {"ZT.AB"}, "ZT.AB", true},
        {1, {"ZT.AB"}, "ZT.AB.InterfaceAU", true},
        {1, {"ZT.AB"}, "-ZT.AB", true},
        {1, {"ZT.AB"}, "ZT.ABC", false},
        {1, {"ZT.AB"}, "ZT", false},
        {1, {""}, "ZT", false},
        {2, {}, "ZT.AB", true},
        {2, {}, "-ZT.AB", false},
        {2, {"ZT"}, "-ZT.AB", true},
        {0, {"ZT"}, "ZT", false},
        {7, {"ZT"}, "ZT", false},
        {0, {}, "+x", true},
    };
    for (const Case& c : cases) {
        DebugTrace::s_theMode = c.mode;
        // Assigned directly because enableGroup ignores an empty name, and one case needs exactly
        // that entry in the set.
        s_setDebugTraceGroups = std::set<std::string>(c.set.begin(), c.set.end());
        EXPECT_EQ(DebugTrace::isGroupEnabled(c.group), c.enabled) << "mode " << c.mode << " group " << c.group;
    }
}

// Enabling a group only adds it to the set: the start mode still prints none of it; the mode of
// the listed groups prints it and its dotted subgroups, and the mode of all groups lets its '-'
// form through.
TEST_F(DebugTraceTest, EnablingAGroupAddsItToTheSetAndTheModeDecidesWhatPrints) {
    DebugTrace::enableGroup("");
    DebugTrace::enableGroup(nullptr);
    EXPECT_TRUE(s_setDebugTraceGroups.empty());
    DebugTrace::enableGroup("ZT.AB");
    EXPECT_EQ(s_setDebugTraceGroups, std::set<std::string>{"ZT.AB"});
    EXPECT_EQ(DebugTrace::s_theMode.load(), DebugTrace::eModeNone);
    DebugTrace::printLine("ZT.AB.InterfaceAU", "hidden in the start mode");
    DebugTrace::s_theMode = DebugTrace::eModeListed;
    DebugTrace::printLine("ZT.AB.InterfaceAU", "shown");
    // Shares its first five characters with the listed "ZT.AB", but a letter follows where a dot
    // is needed.
    DebugTrace::printLine("ZT.ABC", "hidden");
    DebugTrace::printLine("ZTS", "hidden");
    DebugTrace::s_theMode = DebugTrace::eModeAll;
    DebugTrace::printLine("-ZTS", "hidden");
    DebugTrace::enableGroup("ZTS");
    EXPECT_EQ(DebugTrace::s_theMode.load(), DebugTrace::eModeAll);
    DebugTrace::printLine("-ZTS", "now shown");
    DebugTrace::clearGroupFilter();
    DebugTrace::printLine("-ZTS", "hidden again");
    EXPECT_EQ(traced(), "ZT.AB.InterfaceAU: shown\nZTS: now shown\n");
}

TEST_F(DebugTraceTest, StripsTheLeadingSignAndHonoursTheTextLength) {
    DebugTrace::s_theMode = DebugTrace::eModeAll;
    const char text[] = "abcdef";
    // Only the first three characters belong to the sequence; printing up to the terminator would
    // give "abcdef".
    DebugTrace::printLine("ZT.AB", CharSequence<char>(text, 3));
    s_setDebugTraceGroups = {"ZT"};
    DebugTrace::printLine("-ZT.X", "minus");
    EXPECT_EQ(traced(), "ZT.AB: abc\nZT.X: minus\n");
}

TEST_F(DebugTraceTest, WritesToStandardErrorWithoutATraceFile) {
    // Closes the temporary file and leaves s_fErr null. TearDown calls it once more with nothing
    // open.
    ZT::GP::fcloseall();
    EXPECT_EQ(s_fErr, nullptr);
    ::testing::internal::CaptureStderr();
    DebugTrace::printLine("+G", "to stderr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "G: to stderr\n");
}
