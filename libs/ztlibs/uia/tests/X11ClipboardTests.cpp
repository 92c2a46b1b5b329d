// The CLIPBOARD selection and in-process drags of the X11 backend under a private Xvfb. A peer
// client on its own connection (in its own thread) reads what we copy and owns what we paste.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "ClipBoard_UIA.h"
#include "DragDropManager_UIA.h"
#include "FileListClipBoardFormat_UIA.h"
#include "TextClipBoardFormat_UIA.h"
#include "View_LINUX.h"
#include "WindowTestSupport.h"
#include "X11PasteboardSystem_LINUX.h"
#include "X11SelectionPeer.h"
#include "X11TestSupport.h"
#include "X11WindowSystem_LINUX.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;
using WINSYS::X11WindowSystem;

namespace {

// Another X client: reads the clipboard as a target, or owns it and answers with fixed data.
class Peer {
public:
    // The window is never mapped. It exists to be the requestor of a conversion or the owner of
    // the selection, and an input-only one of 1 x 1 is enough for both.
    explicit Peer(const std::string& display) {
        m_c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, 0, m_window, s->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
        xcb_flush(m_c);
    }
    // The thread uses m_c, so it has to be joined before the connection goes.
    ~Peer() {
        stop();
        xcb_disconnect(m_c);
    }

    // In a thread: the clipboard converted to the target; "<none>" when refused or late.
    void startRead(const char* target) {
        // The read runs in a thread because the test thread has to keep dispatching our loop to
        // serve the request. The target is copied into the thread so that nothing depends on the
        // caller's pointer.
        m_thread = std::thread([this, t = std::string(target)] {
            const xcb_atom_t prop = internAtom(m_c, "PEER_PROP");
            xcb_convert_selection(m_c, m_window, internAtom(m_c, "CLIPBOARD"), internAtom(m_c, t.c_str()), prop, XCB_CURRENT_TIME);
            xcb_flush(m_c);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // Set before the wait, so a timeout, a refusal and a failed property read all leave
            // this text. An empty property gives "" instead, which a test can tell apart.
            result = "<none>";
            while (std::chrono::steady_clock::now() < end) {
                xcb_generic_event_t* e = xcb_poll_for_event(m_c);
                if (!e) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                // The top bit marks events that came through SendEvent, as a selection owner's
                // answer does: 31 arrives as 31 + 128 = 159, and without the mask it would not
                // match.
                const bool notify = (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
                // The property is copied out before the event is freed. A property of 0 is the
                // owner's refusal.
                const xcb_atom_t got = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
                free(e);
                if (!notify) continue;
                if (got) {
                    // The 1 asks the server to delete the property once it is read to its end. The
                    // length counts 4-byte units, so 1 << 20 allows up to 4 MiB in this single
                    // read.
                    xcb_get_property_reply_t* r = xcb_get_property_reply(
                        m_c, xcb_get_property(m_c, 1, m_window, got, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
                    if (r) {
                        // The length is in bytes whatever the format, so a TARGETS answer of three
                        // atoms gives a string of 12 bytes.
                        result.assign(static_cast<const char*>(xcb_get_property_value(r)),
                                      size_t(xcb_get_property_value_length(r)));
                        resultType = r->type;
                        free(r);
                    }
                }
                break;
            }
            // Stored last: a test thread that sees done as true also sees the finished result and
            // resultType.
            done = true;
        });
    }

    // Owns the clipboard and answers target with data of type (0: the target), until stopped.
    // silent: never answers.
    void own(const char* target, std::string data, const char* type = nullptr, bool silent = false) {
        const xcb_atom_t clip = internAtom(m_c, "CLIPBOARD");
        const xcb_atom_t tgt = internAtom(m_c, target);
        const xcb_atom_t targets = internAtom(m_c, "TARGETS");
        // A type other than the target lets a test mislabel the data, as with "INCR", which
        // announces a transfer in pieces.
        const xcb_atom_t typ = type ? internAtom(m_c, type) : tgt;
        xcb_set_selection_owner(m_c, m_window, clip, XCB_CURRENT_TIME);
        // The reply is thrown away, but waiting for it proves that the server has handled the
        // ownership change. Otherwise a paste on our other connection could still meet the former
        // owner.
        free(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, clip), nullptr));
        // The data and atoms are captured by value because own returns while the thread is still
        // answering.
        m_thread = std::thread([=, this] {
            while (!m_stop) {
                xcb_generic_event_t* e = xcb_poll_for_event(m_c);
                if (!e) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                // With silent, the request is taken from the queue and dropped, so the reader gets
                // neither data nor a refusal and has to give up by its own time limit.
                if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST && !silent) {
                    auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                    // Zeroed, so property stays 0 unless a branch below fills it. A request for a
                    // target we do not have is thereby answered as refused.
                    xcb_selection_notify_event_t n{};
                    n.response_type = XCB_SELECTION_NOTIFY;
                    n.requestor = r->requestor;
                    n.selection = r->selection;
                    n.target = r->target;
                    n.time = r->time;
                    if (r->target == targets) {
                        const xcb_atom_t list[] = {targets, tgt};
                        // The property is written before the notify goes out, because the
                        // requestor reads it as soon as it hears the notify. Here the length
                        // counts 32-bit atoms, in the branch below bytes.
                        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32, 2, list);
                        n.property = r->property;
                    } else if (r->target == tgt) {
                        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, typ, 8,
                                            uint32_t(data.size()), data.data());
                        n.property = r->property;
                    }
                    xcb_send_event(m_c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
                    xcb_flush(m_c);
                }
                free(e);
            }
        });
    }
    // Ends the loop of own and joins. A thread from startRead does not look at the flag; it ends
    // with its answer or after its 5 seconds. The flag is never cleared, so an own after this
    // would take the selection but answer nothing. Calling it again is harmless, as the destructor
    // does.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    std::atomic<bool> done{false};
    // Plain data written by the reading thread: read it after done is true or after stop.
    std::string result;
    xcb_atom_t resultType = 0;

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window = 0;
    // One thread at a time: assigning to it while it is still joinable would terminate the
    // process, so call stop before another startRead or own.
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

class X11ClipboardTest : public X11ServerTest {
protected:
    // Shorter than the base's 20 ms, so runUntil looks at its condition more often while a peer is
    // talking to us.
    X11ClipboardTest() { m_slice = std::chrono::milliseconds(5); }

    void SetUp() override {
        X11ServerTest::SetUp();
        // A failed ASSERT in the base returns from the base's SetUp only. Without this check m_ws
        // could be null when it is dereferenced below.
        if (HasFatalFailure()) return;
        m_ps = std::make_unique<WINSYS::X11PasteboardSystem>(*m_ws, display().c_str());
        m_previousPs = WINSYS::installPasteboardSystem(m_ps.get());
    }
    void TearDown() override {
        // The reverse of SetUp: the pasteboard system is uninstalled, then destroyed, and only
        // then does the base destroy the window system it was built on.
        WINSYS::installPasteboardSystem(m_previousPs);
        m_ps.reset();
        X11ServerTest::TearDown();
    }
    // What a peer reads of our clipboard as a target (our loop serves it meanwhile).
    std::string peerReads(const char* target, xcb_atom_t* type = nullptr) {
        Peer peer(display());
        peer.startRead(target);
        EXPECT_TRUE(runUntil([&] { return peer.done.load(); }));
        // Joins the thread, so the result is settled before it is read, even when the wait above
        // ran out.
        peer.stop();
        if (type) *type = peer.resultType;
        return peer.result;
    }

    std::unique_ptr<WINSYS::X11PasteboardSystem> m_ps;
    WINSYS::IPasteboardSystem* m_previousPs = nullptr;
};

// Text of a given size that shows where a piece went missing or came from elsewhere.
std::string numberedText(size_t size) {
    std::string s;
    // Counts upwards with spaces between and cuts at the size: for 5 the loop builds "0 1 2 " and
    // the result is "0 1 2".
    for (size_t i = 0; s.size() < size; ++i) s += std::to_string(i) + ' ';
    s.resize(size);
    return s;
}

// Holds UTF-8 sequences of two, three and four bytes. The literal is split before the "e" because
// that letter is a hex digit and would be read as part of the escape before it.
const char* kText = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xE2\x9C\x93\nline 2\n\xF0\x9F\x8E\xB5";

}  // namespace

TEST_F(X11ClipboardTest, CopiedTextIsReadByAnotherClientAsUtf8) {
    TextClipBoardFormat t;
    t.setValue(kText);
    ASSERT_TRUE(ClipBoard::setFormat(t));
    xcb_atom_t type = 0;
    EXPECT_EQ(peerReads("UTF8_STRING", &type), kText);
    // Atoms belong to the server, not to a connection, so the peer's value can be compared with
    // ours.
    EXPECT_EQ(type, m_ws->atom("UTF8_STRING"));
    EXPECT_EQ(peerReads("text/plain;charset=utf-8"), kText);
    EXPECT_EQ(peerReads("text/uri-list"), "<none>");
    const std::string targets = peerReads("TARGETS");
    ASSERT_EQ(targets.size() % 4, 0u);
    std::vector<uint32_t> atoms(targets.size() / 4);
    std::memcpy(atoms.data(), targets.data(), targets.size());
    EXPECT_NE(std::find(atoms.begin(), atoms.end(), m_ws->atom("UTF8_STRING")), atoms.end());
    // Our own paste reads our data without a round trip.
    TextClipBoardFormat back;
    ASSERT_TRUE(ClipBoard::getFormat(back));
    EXPECT_EQ(back.getValue(), kText);
}

TEST_F(X11ClipboardTest, TextOwnedByAnotherClientIsPasted) {
    struct Case {
        const char* target;
        std::string data;
        std::string expect;
    } cases[] = {
        {"UTF8_STRING", kText, kText},
        {"UTF8_STRING", "one\r\ntwo", "one\rtwo"},
        {"STRING", "caf\xE9", "caf\xC3\xA9"},  // Latin-1
    };
    for (const auto& c : cases) {
        Peer peer(display());
        peer.own(c.target, c.data);
        TextClipBoardFormat t;
        ASSERT_TRUE(ClipBoard::getFormat(t)) << c.target;
        // A CR LF pair comes back as a lone CR, while the lone LFs in kText stay. The Latin-1 byte
        // E9 becomes two bytes: C0 + (E9 >> 6) = C3 and 80 + (E9 & 3F) = A9.
        EXPECT_EQ(t.getValue(), c.expect) << c.target;
        EXPECT_FALSE(m_ps->clipboard().isOwner());
        peer.stop();
        // A condition that never holds just runs the loop for the whole 30 ms.
        runUntil([] { return false; }, 30);  // the selection clear reaches us
    }
}

TEST_F(X11ClipboardTest, FileListRoundTripsAsUriList) {
    FileListClipBoardFormat f;
    f.getFiles() = {"/tmp/a b.ztfx", "/home/u/\xC3\xA9.wav"};
    ASSERT_TRUE(ClipBoard::setFormat(f));
    // The space becomes %20 and each UTF-8 byte is escaped by itself, while slashes stay. Every
    // entry ends in CR LF, the last one too.
    EXPECT_EQ(peerReads("text/uri-list"), "file:///tmp/a%20b.ztfx\r\nfile:///home/u/%C3%A9.wav\r\n");

    Peer peer(display());
    peer.own("text/uri-list", "# comment\r\nfile:///x/one.ztfx\r\nfile:///y/tw%20o\r\n");
    FileListClipBoardFormat back;
    ASSERT_TRUE(ClipBoard::getFormat(back));
    // Three lines were offered, but the one starting with # is a comment and gives no file.
    ASSERT_EQ(back.getFiles().size(), 2u);
    EXPECT_EQ(back.getFiles()[0].string(), "/x/one.ztfx");
    EXPECT_EQ(back.getFiles()[1].string(), "/y/tw o");
    TextClipBoardFormat text;
    EXPECT_FALSE(ClipBoard::getFormat(text));  // a file list is not text
}

TEST_F(X11ClipboardTest, IncrementalLateOrRefusedAnswersReadAsNoText) {
    struct Case {
        const char* what;
        const char* type;
        bool silent;
        const char* target;
    } cases[] = {
        {"INCR", "INCR", false, "UTF8_STRING"},
        {"silent owner", nullptr, true, "UTF8_STRING"},
        {"other target only", nullptr, false, "image/png"},
    };
    for (const auto& c : cases) {
        Peer peer(display());
        peer.own(c.target, "text", c.type, c.silent);
        TextClipBoardFormat t;
        // A value set beforehand shows that a failed paste leaves the format untouched.
        t.setValue("kept");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ClipBoard::getFormat(t)) << c.what;
        EXPECT_EQ(t.getValue(), "kept") << c.what;
        // The bound matters most for the silent owner, where nothing but the reader's own time
        // limit ends the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.what;
        peer.stop();
    }
}

TEST_F(X11ClipboardTest, InProcessDragBetweenTwoX11WindowsDeliversOverDropAndFinished) {
    setDragDropDelegate(makeWindowingDragDropDelegate());
    DragDropManager::reset();
    RecordingWindow a, b;
    auto openAt = [](RecordingWindow& w, int x, int y) {
        auto* impl = new COCOA::WindowImpl(w);
        w.setImpl(impl);
        WindowBase::CreateData data;
        data.flags = WindowBase::kCreateSize | WindowBase::kCreatePosition;
        data.style = 0x80;
        data.rect = GP::Rect(x, y, x + 200, y + 150);
        impl->createWindowAndAttach(data, COCOA::WindowImplBase::kWindow);
        impl->show(true);
    };
    openAt(a, 50, 50);
    openAt(b, 400, 50);
    runUntil([] { return false; }, 200);
    // The real content origin is asked for instead of relying on the requested position, since
    // pointer moves are in root coordinates.
    auto origin = [](RecordingWindow& w) {
        int32_t x = 0, y = 0;
        static_cast<COCOA::ZTCocoaWindow*>(w.getOSHandle())->native()->contentOrigin(x, y);
        return std::pair<int32_t, int32_t>(x, y);
    };
    const auto [ax, ay] = origin(a);
    const auto [bx, by] = origin(b);
    ASSERT_NE(ax, bx);

    uint32_t agreed = 0;
    std::string dropped;
    b.log.handler = [&](uint32_t id, EventData* d) {
        if (id == kEventDragOver) {
            // The source offers copy and move; the target picks copy, and the drop and the
            // source's result must both carry that choice.
            static_cast<DragDropRequestEventData*>(d)->setDropEffect(&b, DragDropSupport::kDropEffectCopy);
            return true;
        }
        if (id == kEventDrop) {
            agreed = static_cast<DragDropReceiveEventData*>(d)->effect;
            dropped = DNDDelegate::getExternalText(*static_cast<DragEventData*>(d)).value_or("<none>");
            return true;
        }
        return false;
    };
    FakePointer pointer(display());
    pointer.moveTo(ax + 20, ay + 20);
    pointer.press();
    // The press must have reached the window before the drag starts, because the later release of
    // that button is what drops.
    ASSERT_TRUE(runUntil([&] { return a.log.count(kEventMouseButton) >= 1; }));

    DragResults source;
    int finished = 0;
    TextClipBoardFormat text;
    text.setValue("-6 dB");
    DragDropManager::DoDragAsyncWithCallback(&source, text, DragDropSupport::kDropEffectCopy | DragDropSupport::kDropEffectMove,
                                             nullptr, [&] { ++finished; });
    // The call has returned with the drag still under way; the loop runs below carry it to its
    // end. So source, text and finished have to outlive it.
    ASSERT_TRUE(m_ps->isDragging());
    EXPECT_NE(m_ps->imageWindow(), 0u);
    pointer.moveTo(bx + 30, by + 30);
    ASSERT_TRUE(runUntil([&] { return b.log.count(kEventDragOver) >= 1; }));
    pointer.moveTo(bx + 40, by + 35);
    ASSERT_TRUE(runUntil([&] { return b.log.count(kEventDragOver) >= 2; }));
    pointer.release();
    ASSERT_TRUE(runUntil([&] { return !source.results.empty(); }));
    EXPECT_EQ(b.log.count(kEventDrop), 1u);
    EXPECT_EQ(agreed, uint32_t(DragDropSupport::kDropEffectCopy));
    EXPECT_EQ(dropped, "-6 dB");
    EXPECT_EQ(source.results, std::vector<uint32_t>{DragDropSupport::kDropResultCopy});
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(m_ps->isDragging());
    // The pointer jumped straight from the first window into the second, so the first one never
    // sees a drag over it.
    EXPECT_EQ(a.log.count(kEventDragOver), 0u);
    a.destroy();
    b.destroy();
    setDragDropDelegate(nullptr);
    DragDropManager::reset();
}

// An owner that answers after the reader gave up (1 s) spoils nothing after it: its answers
// reach us before the next pastes and are dropped, and those pastes, of 30 kB and of 1 MB in
// one piece, arrive whole.
TEST_F(X11ClipboardTest, ALateAnswerIsDroppedAndTheNextPastesArriveWhole) {
    X11SelectionPeer peer(display());
    peer.own("CLIPBOARD", {{"UTF8_STRING", "never read"}});
    peer.hold();
    TextClipBoardFormat t;
    EXPECT_FALSE(ClipBoard::getFormat(t));
    // The reader may ask for more than one target before it gives up, and the peer keeps each
    // request.
    ASSERT_GE(peer.heldRequests(), 1u);
    // Returns after a round trip, so the late answers are at the server before the next own.
    peer.release("late answer");
    for (const size_t size : {size_t(30000), size_t(1000000)}) {
        SCOPED_TRACE(size);
        const std::string text = numberedText(size);
        peer.own("CLIPBOARD", {{"UTF8_STRING", text}});
        // The second paste would show anything the first one left behind.
        for (int paste = 0; paste < 2; ++paste) {
            TextClipBoardFormat got;
            ASSERT_TRUE(ClipBoard::getFormat(got));
            EXPECT_EQ(got.getValue().size(), text.size());
            // Compared as a bool so that a mismatch does not print a megabyte of text; the line
            // above reports the sizes.
            EXPECT_TRUE(got.getValue() == text);
        }
    }
}
