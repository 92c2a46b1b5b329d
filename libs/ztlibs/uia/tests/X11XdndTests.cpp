// Drag and drop with another X client (XDND) under a private Xvfb. The peer is a plain XCB
// client on its own connection and thread: as source it owns XdndSelection and sends the drag's
// messages to one of our windows; as target it shows an XDND-aware window and answers ours.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DragDropManager_UIA.h"
#include "FileListClipBoardFormat_UIA.h"
#include "View_LINUX.h"
#include "WindowTestSupport.h"
#include "X11PasteboardSystem_LINUX.h"
#include "X11SelectionPeer.h"
#include "X11TestSupport.h"
#include "X11WindowSystem_LINUX.h"

using namespace ZT;
using namespace ZT::UIA;
using namespace ZT::UIA::TEST;

namespace {

// One client message as it arrived. The type is resolved to its atom's name, while the five data
// words stay raw, so atoms and windows inside l are compared with atom() and window ids.
struct Message {
    std::string type;
    uint32_t l[5];
};

// Two threads share this object and its connection. The test thread calls the public methods while
// run() handles events on m_thread. m_mutex guards m_data, m_messages and m_dropped, and the
// atomics are switches the test may flip at any moment.
class XdndPeer {
public:
    // A mapped, XDND-aware window at the given screen rectangle.
    XdndPeer(const std::string& display, int16_t x, int16_t y, uint16_t w, uint16_t h) {
        m_c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        window = xcb_generate_id(m_c);
        // The values must follow the bit order of the mask, so the background pixel comes before
        // override-redirect. Override-redirect keeps a window manager from moving or framing the
        // window, so the rectangle given is the one on screen.
        const uint32_t values[] = {s->white_pixel, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, window, s->root, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const uint32_t version = 5;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &version);
        xcb_map_window(m_c, window);
        // The server handles a connection's requests in order, so the reply to this harmless query
        // proves that everything queued before it has been carried out.
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));  // mapped before we go on
        // Started last, because run() uses m_c and window at once.
        m_thread = std::thread([this] { run(); });
    }
    // The thread must have ended before the connection is closed, since run() polls it. An idle
    // thread notices m_stop within its 20 ms wait. Closing the connection also makes the server
    // drop the peer's windows and its selection.
    ~XdndPeer() {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

    // Atoms are numbered per server, not per connection, so a value obtained here can be compared
    // with one in a message our side sent.
    xcb_atom_t atom(const std::string& name) { return internAtom(m_c, name); }

    // --- As source ---
    void own(std::map<std::string, std::string> data) {
        {
            // The data is in place before the selection is claimed, so a request that follows at
            // once finds it.
            std::lock_guard lock(m_mutex);
            m_data = std::move(data);
        }
        xcb_set_selection_owner(m_c, window, atom("XdndSelection"), XCB_CURRENT_TIME);
        // Only the round trip matters: once the reply is here, the server has processed the claim,
        // and messages sent next cannot overtake it.
        free(xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, atom("XdndSelection")), nullptr));
    }
    // naming: the window the message names (a top-level proxying to `to`), else `to`.
    void send(uint32_t to, const char* type, std::vector<uint32_t> l, uint32_t naming = 0) {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = naming ? naming : to;
        e.type = atom(type);
        // Pads missing words with zeros so that the 20-byte copy reads exactly five words. A drop
        // given as {window, 0, time} goes out as {window, 0, time, 0, 0}.
        l.resize(5, 0);
        std::memcpy(e.data.data32, l.data(), 20);
        // With an empty event mask the server delivers the event to the client that created the
        // window `to`, whatever events that client selected.
        xcb_send_event(m_c, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

    void setTypeList(const std::vector<uint32_t>& types) { setAtoms(window, "XdndTypeList", XCB_ATOM_ATOM, types); }
    // The type is a parameter because XdndProxy holds a window rather than atoms. An empty list
    // still creates the property, with length zero.
    void setAtoms(uint32_t on, const char* property, uint32_t type, const std::vector<uint32_t>& values) {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, on, atom(property), type, 32, uint32_t(values.size()),
                            values.data());
        free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));  // set before we go on
    }
    // Another top-level window of the peer's connection.
    uint32_t makeWindow() {
        // The window is never mapped. Its creation is only queued here; the round trip in a
        // following setAtoms makes sure that it exists on the server.
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const uint32_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        return w;
    }
    // A conversion asked for at another time than this is refused, as strict sources do (0: any).
    std::atomic<uint32_t> dropTime{0};
    std::atomic<bool> refuseConversions{false};

    // --- As target ---
    std::atomic<bool> accept{true};

    // Everything XDND sent to the peer, in order.
    std::vector<Message> messages() {
        // Hands out a copy, so the caller can inspect it while the peer thread goes on appending.
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    // Counts since the peer was made, as the log is never cleared. A test that reuses a peer has
    // to compare with an earlier count.
    size_t count(const std::string& type) {
        size_t n = 0;
        for (const auto& m : messages()) n += m.type == type;
        return n;
    }
    std::string dropped() {
        std::lock_guard lock(m_mutex);
        return m_dropped;
    }

    xcb_window_t window = 0;

private:
    // Waits for the server's reply, so each call is a round trip. An atom the server does not know
    // gives an empty name. The reply's text has no terminating zero, hence the explicit length.
    std::string name(xcb_atom_t a) {
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
        std::string n = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "";
        free(r);
        return n;
    }

    void run() {
        while (!m_stop) {
            xcb_generic_event_t* e = xcb_poll_for_event(m_c);
            if (!e) {
                pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
                // The wait is bounded for two reasons: m_stop has to be seen, and a reply awaited
                // on the test thread can pull events off the socket into XCB's queue, where the
                // descriptor no longer shows them.
                poll(&p, 1, 20);
                continue;
            }
            handle(e);
            free(e);
        }
    }

    void handle(xcb_generic_event_t* e) {
        // The top bit marks events made by another client's SendEvent, as XDND messages are. A
        // client message, 33, then arrives as 161, and the mask brings it back to 33.
        switch (e->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST: {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            std::string data;
            bool has = false;
            {
                std::lock_guard lock(m_mutex);
                auto it = m_data.find(name(r->target));
                if (it != m_data.end()) data = it->second, has = true;
            }
            // With dropTime 424242, a request stamped 0 or with the time of some other event is
            // refused even though the data exists.
            if (refuseConversions || (dropTime && r->time != dropTime)) has = false;
            // The property is written before the notification goes out, so the requestor finds the
            // data when it is told to look. The data goes in one piece, whatever its size.
            if (has)
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                                    uint32_t(data.size()), data.data());
            xcb_selection_notify_event_t n{};
            n.response_type = XCB_SELECTION_NOTIFY;
            n.time = r->time;
            n.requestor = r->requestor;
            n.selection = r->selection;
            n.target = r->target;
            // No property means refusal. The notification is sent either way, so the requestor is
            // not left waiting for an answer.
            n.property = has ? r->property : XCB_NONE;
            xcb_send_event(m_c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
            xcb_flush(m_c);
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            // The drop's data, converted when XdndDrop came.
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            std::string data = "<none>";
            if (n->property) {
                // The delete flag removes the property once it has been read to its end. The
                // length counts 32-bit units, so 1 << 16 allows for 262144 bytes.
                xcb_get_property_reply_t* r =
                    xcb_get_property_reply(m_c, xcb_get_property(m_c, 1, window, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
                if (r) data.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
                free(r);
            }
            {
                // Stored before XdndFinished goes out, so a test that has seen the drag's result
                // can read dropped() without waiting.
                std::lock_guard lock(m_mutex);
                m_dropped = data;
            }
            send(m_source, "XdndFinished", {window, n->property ? 1u : 0u, n->property ? atom("XdndActionCopy") : 0});
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            Message msg;
            // Resolved before the lock is taken, so the round trip does not hold up the test
            // thread's messages().
            msg.type = name(m->type);
            std::memcpy(msg.l, m->data.data32, 20);
            {
                std::lock_guard lock(m_mutex);
                m_messages.push_back(msg);
            }
            if (msg.type == "XdndPosition") {
                // Word 0 names the source's window. XdndStatus and the later XdndFinished both go
                // there, so a position has to come before the drop.
                m_source = msg.l[0];
                // Bit 0 of word 1 is the answer. The zero words are an empty rectangle, which asks
                // the source to keep sending positions while the pointer moves.
                send(m_source, "XdndStatus", {window, accept ? 1u : 0u, 0, 0, accept ? atom("XdndActionCopy") : 0});
            } else if (msg.type == "XdndDrop") {
                // Asks for the file list as of the time in the drop message. The answer comes as a
                // later event, so XdndFinished is sent from the XCB_SELECTION_NOTIFY case and not
                // here.
                xcb_convert_selection(m_c, window, atom("XdndSelection"), atom("text/uri-list"), atom("PEER_DROP"), msg.l[2]);
                xcb_flush(m_c);
            }
            break;
        }
        default: break;
        }
    }

    xcb_connection_t* m_c = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::map<std::string, std::string> m_data;
    std::vector<Message> m_messages;
    std::string m_dropped;
    uint32_t m_source = 0;  // peer thread only
};

// Gives each test its own pasteboard system on the fixture's display, installed globally along
// with the windowing drag delegate. Both are taken out again before the server goes away.
class X11XdndTest : public X11ServerTest {
protected:
    X11XdndTest() { m_slice = std::chrono::milliseconds(5); }

    void SetUp() override {
        X11ServerTest::SetUp();
        // A fatal assertion in the base's SetUp leaves only that function, so it is checked here
        // before m_ws is used.
        if (HasFatalFailure()) return;
        m_ps = std::make_unique<WINSYS::X11PasteboardSystem>(*m_ws, display().c_str());
        m_previousPs = WINSYS::installPasteboardSystem(m_ps.get());
        setDragDropDelegate(makeWindowingDragDropDelegate());
        DragDropManager::reset();
    }
    // Undoes SetUp in an order that matters: the global pointer is put back before the object it
    // names is destroyed, and that object goes before the base takes down the window system it was
    // built on.
    void TearDown() override {
        setDragDropDelegate(nullptr);
        DragDropManager::reset();
        WINSYS::installPasteboardSystem(m_previousPs);
        m_ps.reset();
        X11ServerTest::TearDown();
    }

    // Opens a borderless window of ours; its native id and content origin.
    uint32_t openAt(RecordingWindow& w, int x, int y, int32_t& ox, int32_t& oy) {
        auto* impl = new COCOA::WindowImpl(w);
        w.setImpl(impl);
        WindowBase::CreateData data;
        data.flags = WindowBase::kCreateSize | WindowBase::kCreatePosition;
        data.style = 0x80;
        data.rect = GP::Rect(x, y, x + 200, y + 150);
        impl->createWindowAndAttach(data, COCOA::WindowImplBase::kWindow);
        impl->show(true);
        // The condition never holds, so this spends the whole 100 handling events, which lets the
        // window settle before its origin is read.
        runUntil([] { return false; }, 100);
        auto* native = static_cast<COCOA::ZTCocoaWindow*>(w.getOSHandle())->native();
        // Tests add offsets to this origin to get screen positions, rather than relying on the x
        // and y they asked for.
        native->contentOrigin(ox, oy);
        return uint32_t(native->nativeId());
    }

    std::unique_ptr<WINSYS::X11PasteboardSystem> m_ps;
    WINSYS::IPasteboardSystem* m_previousPs = nullptr;
};

// Paths are percent-encoded and each line ends in CR LF, so the first entry has to come out as
// "/tmp/a b.wav".
const char* kUriList = "file:///tmp/a%20b.wav\r\nfile:///x/y.ztfx\r\n";

}  // namespace

// Another client drags onto a view: the view is asked only for types it registered for and
// offered the position's action and those the source lists, its answer goes back in
// XdndStatus, and the drop reads the selection, as of the drop's time, as the view's types.
// XdndFinished says accepted only when the data arrived and the view took it. The messages may
// name a top-level of another client whose XdndProxy names our window.
TEST_F(X11XdndTest, AnotherClientsDragReachesTheViewWithTheTypesItTakes) {
    // The peer refuses a conversion asked for at any other time, so a case that receives data also
    // shows that the time in XdndDrop was passed on.
    constexpr uint32_t kDropTime = 424242;
    // The defaults describe a drag that is refused and delivers nothing, so each case names only
    // what differs. accepted and performed are separate because a drop can be welcomed and still
    // fail, through a refused conversion or a view that declines.
    struct Case {
        const char* what;
        std::vector<std::string> offered;  // more than three go through XdndTypeList
        bool accepted = false;             // XdndStatus
        bool performed = false;            // XdndFinished
        std::vector<std::string> files = {};
        std::string text = "<none>";
        bool refuseConversion = false;
        bool viewTakes = true;
        bool viaProxy = false;
        const char* action = "XdndActionCopy";  // the position's
        std::vector<std::string> listed = {};   // XdndActionList
    } cases[] = {
        {.what = "file list", .offered = {"text/uri-list"}, .accepted = true, .performed = true,
         .files = {"/tmp/a b.wav", "/x/y.ztfx"}},
        {.what = "UTF-8 text", .offered = {"UTF8_STRING"}, .accepted = true, .performed = true, .text = "-6 dB"},
        {.what = "type list", .offered = {"image/png", "text/html", "application/x-other", "text/uri-list"},
         .accepted = true, .performed = true, .files = {"/tmp/a b.wav", "/x/y.ztfx"}},
        {.what = "no type the view takes", .offered = {"image/png", "text/html"}},
        {.what = "conversion refused", .offered = {"UTF8_STRING"}, .accepted = true, .refuseConversion = true},
        {.what = "the view does not take it", .offered = {"UTF8_STRING"}, .accepted = true, .text = "-6 dB",
         .viewTakes = false},
        {.what = "through the host's proxy", .offered = {"UTF8_STRING"}, .accepted = true, .performed = true,
         .text = "-6 dB", .viaProxy = true},
        {.what = "move only", .offered = {"UTF8_STRING"}, .action = "XdndActionMove"},
        {.what = "move, and copy in the list", .offered = {"UTF8_STRING"}, .accepted = true, .performed = true,
         .text = "-6 dB", .action = "XdndActionMove", .listed = {"XdndActionMove", "XdndActionCopy"}},
    };
    RecordingWindow b;
    int32_t bx = 0, by = 0;
    const uint32_t target = openAt(b, 400, 50, bx, by);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window serves all the cases, so its log is emptied for each. The peer is new each
        // time and its counts start at zero.
        b.log.ids.clear();
        std::vector<std::string> files = {};
        std::string text = "<none>";
        b.log.handler = [&](uint32_t id, EventData* d) {
            if (id == kEventDragOver) {
                // The view takes copies only.
                static_cast<DragDropRequestEventData*>(d)->setDropEffect(&b, DragDropSupport::kDropEffectCopy);
                return true;
            }
            if (id == kEventDrop) {
                auto& drag = *static_cast<DragEventData*>(d);
                for (const auto& f : getDragDropDelegate().getExternalFileList(drag).value_or(std::vector<boost::filesystem::path>{}))
                    files.push_back(f.string());
                text = DNDDelegate::getExternalText(drag).value_or("<none>");
                return c.viewTakes;
            }
            return false;
        };
        XdndPeer peer(display(), 900, 600, 10, 10);
        peer.own({{"text/uri-list", kUriList}, {"UTF8_STRING", "-6 dB"}, {"image/png", "PNG"}, {"text/html", "<b/>"}});
        peer.dropTime = kDropTime;
        peer.refuseConversions = c.refuseConversion;
        std::vector<uint32_t> types;
        for (const auto& t : c.offered) types.push_back(peer.atom(t));
        // XdndEnter has room for three types. In the "type list" case text/uri-list is the fourth
        // and stands only in the property, so the view can accept only if that list was read.
        const bool more = types.size() > 3;
        if (more) peer.setTypeList(types);
        std::vector<uint32_t> listed;
        for (const auto& a : c.listed) listed.push_back(peer.atom(a));
        peer.setAtoms(peer.window, "XdndActionList", XCB_ATOM_ATOM, listed);
        // A top-level of another client's (the host's) proxies to ours.
        uint32_t naming = 0;
        if (c.viaProxy) {
            // The messages are delivered to our window but name this one, and XdndStatus has to
            // name it too.
            naming = peer.makeWindow();
            peer.setAtoms(naming, "XdndProxy", XCB_ATOM_WINDOW, {target});
        }
        // Must come after setTypeList, since it cuts a longer list to three. Shorter ones are
        // filled with 0, which is no atom.
        types.resize(3, 0);
        peer.send(target, "XdndEnter", {peer.window, (5u << 24) | (more ? 1u : 0u), types[0], types[1], types[2]}, naming);
        // Word 2 packs the screen position, x in the upper 16 bits and y in the lower. Word 4 is
        // the action the source asks for.
        peer.send(target, "XdndPosition",
                  {peer.window, 0, (uint32_t(bx + 30) << 16) | uint32_t(by + 40), 0, peer.atom(c.action)}, naming);
        ASSERT_TRUE(runUntil([&] { return peer.count("XdndStatus") == 1; }));
        const Message status = peer.messages().back();
        EXPECT_EQ(status.l[0], naming ? naming : target);
        EXPECT_EQ(status.l[1] & 1, c.accepted ? 1u : 0u);
        // The answer is copy even where the position asked for move, provided that the source
        // lists copy as well.
        EXPECT_EQ(status.l[4], c.accepted ? peer.atom("XdndActionCopy") : 0u);

        // Sent after a refusal too: the source must still get an XdndFinished, with its flag
        // clear, and the view must see no drop.
        peer.send(target, "XdndDrop", {peer.window, 0, kDropTime}, naming);
        ASSERT_TRUE(runUntil([&] { return peer.count("XdndFinished") == 1; }));
        const Message finished = peer.messages().back();
        EXPECT_EQ(finished.l[1] & 1, c.performed ? 1u : 0u);
        EXPECT_EQ(finished.l[2], c.performed ? peer.atom("XdndActionCopy") : 0u);
        // Follows accepted, not performed: when the conversion is refused the view still gets the
        // drop event, but finds no data in it.
        EXPECT_EQ(b.log.count(kEventDrop), c.accepted ? 1u : 0u);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(text, c.text);
    }
    b.destroy();
}

// A view made before the display's pasteboards were installed (a plug-in's editor is made
// before its connection) takes another client's drop from the first, before any drag of ours.
TEST_F(X11XdndTest, AViewMadeBeforeTheDisplaysPasteboardsTakesDropsFromTheFirst) {
    // Takes back what SetUp installed, so that the window is made without this display's
    // pasteboards. They are installed again below through the same members, which lets TearDown
    // work unchanged.
    WINSYS::installPasteboardSystem(m_previousPs);
    m_ps.reset();
    RecordingWindow b;
    int32_t bx = 0, by = 0;
    const uint32_t target = openAt(b, 400, 50, bx, by);
    m_ps = std::make_unique<WINSYS::X11PasteboardSystem>(*m_ws, display().c_str());
    WINSYS::installPasteboardSystem(m_ps.get());
    std::string text = "<none>";
    b.log.handler = [&](uint32_t id, EventData* d) {
        if (id == kEventDragOver) {
            static_cast<DragDropRequestEventData*>(d)->setDropEffect(&b, DragDropSupport::kDropEffectCopy);
            return true;
        }
        if (id == kEventDrop) text = DNDDelegate::getExternalText(*static_cast<DragEventData*>(d)).value_or("<none>");
        return id == kEventDrop;
    };
    XdndPeer peer(display(), 900, 600, 10, 10);
    peer.own({{"UTF8_STRING", "-6 dB"}});
    peer.send(target, "XdndEnter", {peer.window, 5u << 24, peer.atom("UTF8_STRING")});
    peer.send(target, "XdndPosition",
              {peer.window, 0, (uint32_t(bx + 30) << 16) | uint32_t(by + 40), 0, peer.atom("XdndActionCopy")});
    ASSERT_TRUE(runUntil([&] { return peer.count("XdndStatus") == 1; }));
    EXPECT_EQ(peer.messages().back().l[1] & 1, 1u);
    // This peer's dropTime stays 0, so it serves a conversion whatever its time, here 7.
    peer.send(target, "XdndDrop", {peer.window, 0, 7});
    ASSERT_TRUE(runUntil([&] { return peer.count("XdndFinished") == 1; }));
    EXPECT_EQ(peer.messages().back().l[1] & 1, 1u);
    EXPECT_EQ(text, "-6 dB");
    b.destroy();
}

// The one action our drag asks for: the keys held choose among several offered, as the
// platform's drags do; one offered is asked for whatever is held.
TEST(X11XdndSource, HeldKeysChooseTheActionAPositionAsksFor) {
    using X = WINSYS::X11Xdnd;
    constexpr uint32_t copy = WINSYS::kDragOperationCopy, move = WINSYS::kDragOperationMove,
                       link = WINSYS::kDragOperationLink;
    constexpr uint32_t option = WINSYS::kPlatformOption, command = WINSYS::kPlatformCommand;
    // Each row gives the actions offered, the keys held and the one action expected. Option with
    // command points to link when all three are offered, but falls to copy for copy | move; no
    // keys point to move, but to copy for copy | link.
    const struct {
        uint32_t mask, keys, asked;
    } cases[] = {
        {copy | move, 0, move},
        {copy | move, option, copy},
        {copy | move | link, option | command, link},
        {copy | move, option | command, copy},
        {copy | move | link, command, move},
        {copy | link, 0, copy},
        {link, 0, link},
        {link, option, link},
        {copy, option | command, copy},
        {move, option, move},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " keys " << c.keys);
        EXPECT_EQ(X::requestedOperation(c.mask, c.keys), c.asked);
    }
}

// Our drag leaves our windows for another client's: the target is entered with the drag's
// types, reads the file list from XdndSelection, and its answer ends the drag.
TEST_F(X11XdndTest, OurDragDropsAFileListOnAnotherClientsWindow) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        RecordingWindow a;
        int32_t ax = 0, ay = 0;
        openAt(a, 50, 50, ax, ay);
        // Covers x 600 to 799 and y 400 to 549, clear of our window near (50, 50), so both pointer
        // moves below land on the peer.
        XdndPeer peer(display(), 600, 400, 200, 150);
        peer.accept = accept;

        FakePointer pointer(display());
        pointer.moveTo(ax + 20, ay + 20);
        pointer.press();
        // The press travels through the server, so the drag starts only after our window has seen
        // the button go down.
        ASSERT_TRUE(runUntil([&] { return a.log.count(kEventMouseButton) >= 1; }));

        DragResults source;
        FileListClipBoardFormat files;
        files.getFiles() = {"/tmp/a b.wav", "/x/y.ztfx"};
        // Returns while the drag is still running. The outcome arrives later in source.results,
        // which is what the test waits for after the release.
        DragDropManager::DoDragAsyncWithCallback(&source, files, DragDropSupport::kDropEffectCopy, nullptr, [] {});
        ASSERT_TRUE(m_ps->isDragging());
        pointer.moveTo(650, 450);
        ASSERT_TRUE(runUntil([&] { return peer.count("XdndStatus") + peer.count("XdndPosition") >= 1; }));
        pointer.moveTo(660, 455);
        ASSERT_TRUE(runUntil([&] { return peer.count("XdndPosition") >= 2; }));
        pointer.release();
        ASSERT_TRUE(runUntil([&] { return !source.results.empty(); }, 10000));
        // The last word reaches the peer on its own thread.
        ASSERT_TRUE(runUntil([&] { return peer.count(accept ? "XdndDrop" : "XdndLeave") == 1; }));

        const std::vector<Message> got = peer.messages();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().type, "XdndEnter");
        EXPECT_EQ(got.front().l[1] >> 24, 5u);
        EXPECT_EQ(got.front().l[2], peer.atom("text/uri-list"));
        // Entry 1 is the first position, sent for the move to (650, 450), which packs to 650 *
        // 65536 + 450 = 42598850.
        const Message position = got[1];
        EXPECT_EQ(position.type, "XdndPosition");
        EXPECT_EQ(position.l[2], (650u << 16) | 450u);
        EXPECT_EQ(position.l[4], peer.atom("XdndActionCopy"));
        if (accept) {
            EXPECT_EQ(got.back().type, "XdndDrop");
            EXPECT_EQ(peer.dropped(), "file:///tmp/a%20b.wav\r\nfile:///x/y.ztfx\r\n");
            EXPECT_EQ(source.results, std::vector<uint32_t>{DragDropSupport::kDropResultCopy});
        } else {
            // Releasing over a target that refused has to end in XdndLeave, with no drop sent and
            // a result of none.
            EXPECT_EQ(got.back().type, "XdndLeave");
            EXPECT_EQ(peer.count("XdndDrop"), 0u);
            EXPECT_EQ(source.results, std::vector<uint32_t>{DragDropSupport::kDropResultNone});
        }
        EXPECT_FALSE(m_ps->isDragging());
        a.destroy();
    }
}

// A source that answers a drop's conversion after we gave up (1 s) spoils no drop after it: its
// late answer is dropped, and the next drops, of 30 kB and of 1 MB in one piece, arrive whole.
TEST_F(X11XdndTest, ALateAnswerToADropIsDroppedAndTheNextDropsArriveWhole) {
    RecordingWindow b;
    int32_t bx = 0, by = 0;
    const uint32_t target = openAt(b, 400, 50, bx, by);
    std::vector<std::string> drops;
    // Takes every drop it gets, so an XdndFinished without the accepted flag can only come from
    // data that did not arrive.
    b.log.handler = [&](uint32_t id, EventData* d) {
        if (id == kEventDragOver) {
            static_cast<DragDropRequestEventData*>(d)->setDropEffect(&b, DragDropSupport::kDropEffectCopy);
            return true;
        }
        if (id == kEventDrop) {
            drops.push_back(DNDDelegate::getExternalText(*static_cast<DragEventData*>(d)).value_or("<none>"));
            return true;
        }
        return false;
    };
    X11SelectionPeer peer(display());
    uint32_t time = 1000;
    // One drag over the window and a drop; whether XdndFinished said the drop was taken.
    auto dragAndDrop = [&] {
        // Gives each drop a time of its own: 2000 for the one left unanswered, then 3000 and 4000
        // for the 30 kB drops, 5000 and 6000 for the 1 MB ones.
        time += 1000;
        // One peer serves all the drops, so each wait is for a count above the one noted here.
        const size_t statuses = peer.count("XdndStatus"), finished = peer.count("XdndFinished");
        peer.enter(target, {"UTF8_STRING"});
        peer.position(target, bx + 20, by + 20, time);
        EXPECT_TRUE(runUntil([&] { return peer.count("XdndStatus") > statuses; }));
        peer.drop(target, time);
        EXPECT_TRUE(runUntil([&] { return peer.count("XdndFinished") > finished; }));
        return (peer.lastFlags("XdndFinished") & 1) != 0;
    };
    peer.own("XdndSelection", {{"UTF8_STRING", "never read"}});
    peer.hold();
    EXPECT_FALSE(dragAndDrop());
    // The view was still told of the drop, exactly once, and found no text in it.
    ASSERT_EQ(drops, std::vector<std::string>{"<none>"});
    // Comes after the failed drop has been finished, so this text must not turn up in any later
    // one.
    peer.release("late answer");
    for (const size_t size : {size_t(30000), size_t(1000000)}) {
        SCOPED_TRACE(size);
        std::string text;
        // Running numbers make the text differ along its length, so a lost, repeated or swapped
        // stretch would show. The loop may overshoot, and the resize cuts it to the exact size.
        for (size_t i = 0; text.size() < size; ++i) text += std::to_string(i) + ' ';
        text.resize(size);
        peer.own("XdndSelection", {{"UTF8_STRING", text}});
        // The second pass repeats the drop with the same owner and data, which shows that the
        // first left nothing behind that spoils the next.
        for (int drop = 0; drop < 2; ++drop) {
            drops.clear();
            EXPECT_TRUE(dragAndDrop());
            ASSERT_EQ(drops.size(), 1u);
            EXPECT_EQ(drops[0].size(), text.size());
            // Compared as a plain condition, so that a mismatch does not print texts of up to a
            // million characters.
            EXPECT_TRUE(drops[0] == text);
        }
    }
    b.destroy();
}
