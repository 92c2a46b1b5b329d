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

// A left click (from == to) or a left-button drag, in window coordinates.
struct EditorInput {
    EditorDrag points;
    bool drag = false;
};

struct EditorOptions {
    std::string screenshot;            // PNG of the host's window after the editor settled
    std::vector<EditorInput> inputs;   // injected in this order
    int cycles = 1;                    // open/close rounds; input and screenshot in the last
    bool destroyWindowFirst = false;   // the host destroys its window before effEditClose
    int settleMs = 300;                // idle time after opening and after each input
    // Called once the editor has settled (with 0) and after each input has settled (with its
    // number from 1), while the editor is still open.
    std::function<void(int)> onSettled;
};

// Runs the editor steps and prints what it saw; false with error when a step fails.
bool runEditor(AEffect* fx, const EditorOptions& options, std::string& error);

// "X,Y" and "X1,Y1,X2,Y2".
bool parseEditorPoint(const std::string& text, EditorPoint& point);
bool parseEditorDrag(const std::string& text, EditorDrag& drag);

}  // namespace ZT::TOOLS
