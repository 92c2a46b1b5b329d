/*
 * Completes a window description and passes it to the platform dialog, modally or without a loop.
 * Both ways go through completeCreateData, which works on a copy and fills in just what the caller
 * left open.
 */
#include "Dialog_TGK.h"

#include "FormManager_TGK.h"

namespace ZT::TGK {

UIA::Dialog::CreateData Dialog::completeCreateData(const UIA::Dialog::CreateData& createData) const
{
    UIA::Dialog::CreateData data = createData;
    if (!(data.flags & UIA::WindowBase::kCreateParent) && getParent() != nullptr) {
        data.parent = getParent()->getWindowBase();
        if (data.parent != nullptr)
            data.flags |= UIA::WindowBase::kCreateParent;
        else
            data.flags &= ~uint32_t(UIA::WindowBase::kCreateParent);
    }
    FormManager* manager = getFormManager();
    // The caller's left and top stay: a rect starting at 10, 20 with forms of 300 by 200 ends at
    // 310, 220.
    if (!(data.flags & UIA::WindowBase::kCreateSize) && manager != nullptr) {
        const GP::Point extent = manager->getSize();
        data.rect.right = data.rect.left + extent.x;
        data.rect.bottom = data.rect.top + extent.y;
        data.flags |= UIA::WindowBase::kCreateSize | kCreateSizeFromForms;
    }
    // The count is tested before index 0 is used; with several forms the style stays as the caller
    // gave it.
    if (!(data.style & UIA::WindowBase::kStyleFixedSize) && manager != nullptr && manager->getFormCount() == 1 &&
        manager->getSizeSync() && manager->getFormAtIndex(0)->isResizable())
        data.style |= UIA::WindowBase::kStyleResizable;
    return data;
}

bool Dialog::doDialog(const UIA::Dialog::CreateData& createData)
{
    return UIA::Dialog::doDialog(completeCreateData(createData));
}

bool Dialog::openModeless(const UIA::Dialog::CreateData& createData)
{
    return UIA::Dialog::open(completeCreateData(createData));
}

}  // namespace ZT::TGK
