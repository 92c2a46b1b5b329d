/*
 * Builds the whole editor in its constructor: a form manager contained by this editor and one
 * flat-coloured form of kWidth by kHeight, sized and coloured before init() and handed over last.
 */
#include "BlankEditor_EFK.h"

#include "AudioClass_EFK.h"
#include "FormManager_TGK.h"
#include "PanelItem_TGK.h"

namespace ZT::EFK::APP {

BlankEditor::BlankEditor(AudioClass* instrument) : EditorTGK(instrument) {
    auto* manager = new ZT::TGK::FormManager();
    setFormManager(manager, true);
    manager->setManagerContainer(this);
    auto* form = new ZT::TGK::Form();
    form->resize(GP::Point(kWidth, kHeight));
    form->getBackground().setDrawMode(ZT::TGK::DETAIL::PanelItem::eColour);
    form->getBackground().setColour(kBackground);
    form->init();
    manager->setOwnsForms(true);
    manager->addForm(form, true);
}

}  // namespace ZT::EFK::APP
