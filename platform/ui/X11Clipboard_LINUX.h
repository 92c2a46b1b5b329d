#pragma once
// The CLIPBOARD selection as the general pasteboard (and, for drags with other clients, the
// XdndSelection, X11Xdnd_LINUX.h). As owner (on the window system's
// connection, served from its loop) it offers TARGETS, UTF8_STRING and
// "text/plain;charset=utf-8" for text, "text/uri-list" for file lists and our own types under
// their own atoms. As reader it uses a private connection and waits at most 1 s for an answer
// of at most 1 MiB; a larger or incremental (INCR) answer reads as nothing. Each request is
// made at a server time of its own into a property of its own (a small ring), and only the
// answer naming that target, property and time is taken: an owner that answers after the
// limit cannot pass its answer off as the next request's. Main thread.
#include <chrono>
#include <optional>

#include "Pasteboard_LINUX.h"

struct xcb_connection_t;

namespace ZT::WINSYS {

class X11WindowSystem;

class X11Clipboard : public IPasteboard {
public:
    static constexpr size_t kMaxReadBytes = 1u << 20;
    static constexpr std::chrono::milliseconds kReadTimeout{1000};

    // display: the window system's display (null: $DISPLAY); selection: the selection's name.
    X11Clipboard(X11WindowSystem& ws, const char* display, const char* selection = "CLIPBOARD");
    ~X11Clipboard() override;
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool writeItems(std::vector<PasteboardItem> items) override;
    std::vector<PasteboardItem> readItems() override;
    bool hasType(const std::vector<std::string>& types) override;

    // Selection requests and clears for our owner window; true when the event was ours.
    bool handleEvent(void* event);
    bool isOwner() const { return m_bOwner; }

    // The UTF-8 text of items (their first text), and their file URLs as a text/uri-list.
    static std::optional<std::string> textOf(const std::vector<PasteboardItem>& items);
    static std::optional<std::string> uriListOf(const std::vector<PasteboardItem>& items);
    // One file-URL item for each URL of a text/uri-list (comments and empty lines left out).
    static std::vector<PasteboardItem> itemsOfUriList(const std::vector<uint8_t>& bytes);

    // The selection converted to a target on the reader connection, asked for as of `time`
    // (0: the server's current time); nullopt on refusal, timeout, INCR or an answer above the
    // size limit.
    std::optional<std::vector<uint8_t>> convert(uint32_t target, uint32_t time = 0);

    // Properties the reader's requests rotate through.
    static constexpr uint32_t kReadProperties = 8;

private:
    // A current server time, read from a property change on the reader's window; 0 when the
    // server does not answer within the deadline.
    uint32_t serverTime(std::chrono::steady_clock::time_point deadline);
    // Waits for the next event on the reader connection until the deadline; null then.
    void* nextReaderEvent(std::chrono::steady_clock::time_point deadline);
    std::vector<uint32_t> targets();
    bool stillOwner();
    std::optional<std::vector<uint8_t>> answer(uint32_t target, uint32_t& type, uint8_t& format);

    X11WindowSystem& m_ws;
    uint32_t m_iSelection = 0;
    uint32_t m_iOwnerWindow = 0;
    xcb_connection_t* m_pReader = nullptr;
    uint32_t m_iReaderWindow = 0;
    uint32_t m_iNextProperty = 0;
    std::vector<PasteboardItem> m_items;
    bool m_bOwner = false;
};

}  // namespace ZT::WINSYS
