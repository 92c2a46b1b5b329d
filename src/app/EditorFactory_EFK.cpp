/*
 * Routes editor creation through one process-wide factory pointer, null at start, so installing a
 * factory affects only editors created after it.
 */
#include "EditorFactory_EFK.h"

#include "BlankEditor_EFK.h"

namespace ZT::EFK::APP {

namespace {
EditorFactory s_factory = nullptr;
}

EditorFactory setEditorFactory(EditorFactory factory) {
    EditorFactory previous = s_factory;
    s_factory = factory;
    return previous;
}

ZT::AB::Editor* createEditor(AudioClass* instrument) {
    if (!instrument) return nullptr;
    if (s_factory) return s_factory(instrument);
    return new BlankEditor(instrument);
}

}  // namespace ZT::EFK::APP
