#pragma once
// A modal dialog whose content is toolkit forms: the window description is completed from the
// forms before the platform dialog runs.
#include "Window_TGK.h"

namespace ZT::TGK {

class Dialog : public Window<UIA::Dialog> {
public:
    // Flag bit 0x4 marks a size taken from the forms; the window layer does not read it.
    static constexpr uint32_t kCreateSizeFromForms = 0x4;

    Dialog(ManagerContainer* parent, FormManager* formManager, bool owns)
        : Window<UIA::Dialog>(parent, formManager, owns)
    {
    }

    // Runs the dialog modally; false when the modal run was aborted.
    bool doDialog(const UIA::Dialog::CreateData& createData);
    // Opens it without a loop of its own (UIA::Dialog::open).
    bool openModeless(const UIA::Dialog::CreateData& createData);
    // The create data doDialog passes on: parent window, size of the forms, resizable style.
    UIA::Dialog::CreateData completeCreateData(const UIA::Dialog::CreateData& createData) const;
};

}  // namespace ZT::TGK
