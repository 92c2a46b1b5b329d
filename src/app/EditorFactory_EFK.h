#pragma once
// Where the application gets the editor of an instance (application event 101001). The editor
// shell installs the factory that makes the framework's editor; without one an instance gets a
// blank toolkit editor (BlankEditor_EFK.h). Main thread only.
namespace ZT::AB {
class Editor;
}

namespace ZT::EFK::APP {

class AudioClass;

// Makes the editor of an instance (owned by the caller), or null when it cannot.
using EditorFactory = ZT::AB::Editor* (*)(AudioClass* instrument);

// Installs a factory (null: the blank editor again); returns the previous one.
EditorFactory setEditorFactory(EditorFactory factory);
// The installed factory's editor, or a blank one. Null for a null instrument.
ZT::AB::Editor* createEditor(AudioClass* instrument);

}  // namespace ZT::EFK::APP
