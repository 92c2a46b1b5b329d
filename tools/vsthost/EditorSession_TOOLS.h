#pragma once
// The host side of a plug-in editor on X11: a top-level window of the host on $DISPLAY, the
// editor opened in it through effEditOpen and driven by effEditIdle, a screenshot of the window,
// and pointer input injected through the XTest extension as a user's would arrive. The host's
// window is magenta (0xFF00FF) where the editor does not paint.
#include <functional>
#include <string>
#include <vector>

#include "AEffect_VST2.h"

namespace ZT::TOOLS {

struct EditorPoint {
    int x = 0;
    int y = 0;
};

struct EditorDrag {
    EditorPoint from;
    EditorPoint to;
};

// A left click (from == to) or a left-button drag, in window coordinates. A drag without its
// release leaves the button held: the editor closes mid-drag (the button is let go after).
// Keys go where the keyboard focus is: text typed key by key (letters, digits, space), or one
// named key (Return, Escape). The host can also ask the window manager to close the dialogs that
// belong to its window, as a user's click on their close buttons does. The wheel turns over a
// point (steps up when positive, down when negative; with Shift held when asked). The host can
// hide its window for a while, as a window manager does on a desktop switch, and another client
// can ask for the pointer grab. Idle only lets the editor run (a countdown to its end). A drop
// comes from another X client at points.from (XdndDrop_TOOLS.h). The host can move its window
// to a point of the screen (points.from), as a user drags it. Another client (the host's own
// connection, not the plug-in's) can destroy the dialogs of the host's window, as a tool that
// kills windows does; and the first dialog's picture can be written to a PNG file (text). A
// file (text) can be removed while the editor is open, as another program does.
struct EditorInput {
    enum eKind {
        Pointer, Type, Key, CloseDialogs, Wheel, HideHost, ForeignGrab, Idle, Drop, MoveHost, DestroyDialogs,
        DialogScreenshot, RemoveFile
    };
    EditorDrag points;
    bool drag = false;
    bool release = true;
    eKind kind = Pointer;
    std::string text;  // Type: the text; Key: the key's name; Drop: the offers (XdndDrop_TOOLS.h);
                       // DialogScreenshot, RemoveFile: the file
    bool inDialog = false;  // points in the first dialog of the host's window, not in the host's
    int steps = 0;          // Wheel: the steps; Idle: the milliseconds
    bool shift = false;     // Wheel: with Shift held
};

struct EditorOptions {
    std::string screenshot;            // PNG of the host's window after the editor settled
    std::string finalScreenshot;       // and after the last input, before the editor closes
    std::vector<EditorInput> inputs;   // injected in this order
    int cycles = 1;                    // open/close rounds; input and screenshot in the last
    bool destroyWindowFirst = false;   // the host destroys its window before effEditClose
    int settleMs = 300;                // idle time after opening and after each input, before the
                                       // window manager's round trips (settle)
    bool focusHost = false;            // the host's window has the keyboard before the editor opens
    // The host's window announces XDND and names the editor's window in its XdndProxy, as a host
    // does for sources that look only at top-level windows.
    bool xdndProxy = false;
    // Prints, once the editor settled and after each input, a "state" line: which window has the
    // keyboard (host, editor, dialog, other), the dialogs that belong to the host's window (each
    // with how far its centre lies from the host window's centre), and the exposures and X errors
    // the host's connection has had.
    bool reportState = false;
    // Called once the editor has settled (with 0) and after each input has settled (with its
    // number from 1), while the editor is still open.
    std::function<void(int)> onSettled;
};

// Runs the editor steps and prints what it saw; false with error when a step fails.
bool runEditor(AEffect* fx, const EditorOptions& options, std::string& error);

// "X,Y" and "X1,Y1,X2,Y2".
bool parseEditorPoint(const std::string& text, EditorPoint& point);
bool parseEditorDrag(const std::string& text, EditorDrag& drag);
// False for a key name or text that cannot be typed.
bool canType(const EditorInput& input);

}  // namespace ZT::TOOLS
