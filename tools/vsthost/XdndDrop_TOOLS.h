#pragma once
// A drop from another X client, written from the XDND protocol (version 5) as a desktop program
// makes it: a connection and a source window of its own own XdndSelection as of a server time,
// XdndEnter, one XdndPosition and XdndDrop go to the XDND-aware window under a root point (to
// the window its XdndProxy names, when it has one, still naming the aware window), and the
// selection is served on a thread of its own while the target converts it. As strict programs
// do, a conversion asked for at any other time than the drop's is refused, and so is one of a
// type offered without data.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ZT::TOOLS {

struct XdndOffer {
    std::string type;   // an X target name ("UTF8_STRING", "text/uri-list")
    std::string data;
    bool refused = false;  // offered, but its conversion is refused
};

struct XdndDropResult {
    bool statusCame = false;
    bool accepted = false;       // XdndStatus
    std::string action;          // its action ("" for None)
    bool finishedCame = false;
    bool performed = false;      // XdndFinished
    std::string performedAction;
    int conversionsServed = 0;
    int conversionsRefused = 0;
};

// "TYPE[=DATA]" items joined by '&' (a type without data is offered and refused); false when
// empty or malformed.
bool parseXdndOffers(const std::string& text, std::vector<XdndOffer>& offers);

// Drops the offers at a root point; idle() runs the target's loop (the host's idle calls)
// while the drop waits for its answers. false with error when no XDND-aware window lies under
// the point or the display cannot be reached.
bool xdndDrop(int16_t rootX, int16_t rootY, const std::vector<XdndOffer>& offers, const std::function<void()>& idle,
              XdndDropResult& result, std::string& error);

}  // namespace ZT::TOOLS
