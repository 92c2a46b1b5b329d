#pragma once
// An editor controller showing an Audio Unit instance. The instance asks every controller still
// registered to destroy itself before the instance goes; a controller unregisters itself then.
namespace ZT::AU {

class AbstractEditorController {
public:
    virtual ~AbstractEditorController() = default;
    // Main thread.
    virtual void destroyEditorController() = 0;
};

}  // namespace ZT::AU
