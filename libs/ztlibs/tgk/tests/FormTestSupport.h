/*
 * Probe controls and forms write their name and the event id to an EventLog owned by the test,
 * then normally hand the event to the toolkit's own handling, so a test can check both the order
 * of delivery and the result. A hook set on a probe control takes the place of that handling.
 * TestContainer stands in for a window and treats screen, window and overlay coordinates as its
 * own. The fixtures start the toolkit before a form exists and shut it down after the form is
 * deleted, and that order must be kept.
 */
#pragma once
// Controls, containers and a fixture for the form tests: the toolkit is started for each test,
// and controls record what reaches them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FormContainer_TGK.h"
#include "Form_TGK.h"
#include "GenericControl_TGK.h"
#include "Init_TGK.h"

namespace ZT::TGK::TEST {

// Everything a probe saw, in order, as (probe name, event id).
struct EventLog {
    std::vector<std::pair<std::string, uint32_t>> events;
    // Keeps the order of arrival and keeps duplicates, so a control reached twice is listed twice.
    std::vector<std::string> namesFor(uint32_t id) const
    {
        std::vector<std::string> out;
        for (const auto& [name, e] : events)
            if (e == id)
                out.push_back(name);
        return out;
    }
};

class ProbeControl : public GenericControl {
public:
    // The log may be null for tests that look only at layout or painting; otherwise it must
    // outlive the control.
    ProbeControl(std::string name, EventLog* log, GP::Rect rect = GP::Rect(0, 0, 10, 10), uint32_t layer = 3)
        : m_name(std::move(name)), m_log(log)
    {
        setFormLayer(layer);
        setPosition(rect);
    }
    bool onEvent(uint32_t id, UIA::EventData* data) override
    {
        // Logged before anything else, so the entry exists even if the hook deletes the control.
        if (m_log)
            m_log->events.emplace_back(m_name, id);
        if (id == UIA::kEventMouseButton || id == UIA::kEventMouseMove) {
            // The cast relies on the event id alone, so data must be a mouse event and not null
            // for these two ids.
            const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
            lastPoint = GP::Point(mouse->point.x, mouse->point.y);
        }
        if (onEventHook) {
            // The hook may delete this control: nothing of it is touched afterwards.
            auto hook = onEventHook;
            // The hook's result is final: neither the base handling nor answers plays a part.
            return hook(id, data);
        }
        const bool base = GenericControl::onEvent(id, data);
        // The base has already run by now, so answers changes the result but not what the control
        // does.
        return base || answers;
    }
    void onInit(Form* form) override
    {
        ++initCount;
        GenericControl::onInit(form);
    }
    using Control::onDraw;
    // Counts the call and paints nothing, so the pixels beneath stay as they were.
    void onDraw(UIA::Picture&) override { ++drawCount; }

    std::string m_name;
    EventLog* m_log;
    bool answers = false;
    int initCount = 0;
    int drawCount = 0;
    GP::Point lastPoint;
    std::function<bool(uint32_t, UIA::EventData*)> onEventHook;
};

class OpaqueProbe : public ProbeControl {
public:
    using ProbeControl::ProbeControl;
    // Claims to cover its rectangle although it paints nothing, which lets a test see what the
    // form left unpainted under it.
    bool isTransparent() const override { return false; }
};

// A top-level container: what forms report is recorded; translations add the slot only.
class TestContainer : public FormContainer {
public:
    // Called here and not left to the base destructor, so virtual calls made during the reset
    // still reach this class's overrides.
    ~TestContainer() override { resetForms(); }
    void onControlEnableChanged(const Control&) override {}
    void onControlVisibleChanged(const Control&) override {}
    void onControlSelected(const Control& control, const Form&, bool selected) override
    {
        // The address is kept for comparison and does not keep the control alive.
        selections.emplace_back(&control, selected);
    }
    void onControlKeyFocusChanged(const Control&, bool) override {}
    void onFormKeyFocusChanged(const Form&, bool) override {}
    bool translateRectFormToScreen(const Form& f, GP::Rect& r) override { return translateRectFormToContainer(f, r); }
    bool translateRectFormToWindow(const Form& f, GP::Rect& r) override { return translateRectFormToContainer(f, r); }
    bool translatePointFormToScreen(const Form& f, GP::Point& p) override
    {
        return translatePointFormToContainer(f, p);
    }
    bool translatePointFormToWindow(const Form& f, GP::Point& p) override
    {
        return translatePointFormToContainer(f, p);
    }
    bool translatePointFormToOverlay(const Form& f, GP::Point& p) override
    {
        return translatePointFormToContainer(f, p);
    }
    bool translateRectFormToOverlay(const Form& f, GP::Rect& r) override { return translateRectFormToContainer(f, r); }
    // The container is its own manager, as the top of the chain; the cast is needed because the
    // method is const but returns a mutable pointer.
    FormContainer* getManagerContainer() const override { return const_cast<TestContainer*>(this); }
    ResourceManager* getResourceManager() const override { return resourceManager; }

    std::vector<std::pair<const Control*, bool>> selections;
    // Not owned, and null until a test sets it.
    ResourceManager* resourceManager = nullptr;
};

// A form that records what reaches it.
class ProbeForm : public Form {
public:
    // Unlike a probe control, a probe form uses its log without a check, so it must not be null.
    ProbeForm(std::string name, EventLog* log, GP::Point size) : m_name(std::move(name)), m_log(log)
    {
        resize(size);
    }
    bool onEvent(uint32_t id, UIA::EventData* data) override
    {
        m_log->events.emplace_back(m_name, id);
        // Takes the point from the whole range of ids 1000 to 1099, where ProbeControl does so for
        // button and move events alone.
        if (id >= 1000 && id <= 1099 && data != nullptr) {
            const auto* mouse = static_cast<const UIA::MouseEventData*>(data);
            lastPoint = GP::Point(mouse->point.x, mouse->point.y);
        }
        // The form's own handling runs first, whatever answers says, so the controls inside still
        // get the event.
        return Form::onEvent(id, data) || answers;
    }
    std::string m_name;
    EventLog* m_log;
    bool answers = false;
    GP::Point lastPoint;
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Lib::init()); }
    void TearDown() override { Lib::deInit(); }
};

// The toolkit started and an empty form open in a test container; TearDown closes and deletes it.
class FormInContainerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        form = std::make_unique<Form>();
        container.addForm(form.get(), true);
        form->init();
    }
    void TearDown() override
    {
        // The order matters: the container lets go of its plain pointer, then the form and its
        // controls are deleted, and the toolkit is shut down last.
        container.removeForm(form.get());
        form.reset();
        ToolkitTest::TearDown();
    }
    TestContainer container;
    std::unique_ptr<Form> form;
};

// The defaults describe the left button going down; a test passes the state to get a release
// instead.
inline UIA::MouseButtonEventData press(int x, int y, UIA::eMouseButton button = UIA::kMouseLeft,
                                       UIA::eMouseButtonState state = UIA::kMouseDown)
{
    UIA::MouseButtonEventData d;
    d.point = UIA::Point32{x, y};
    d.button = button;
    d.state = state;
    return d;
}

inline UIA::MouseMoveEventData moveTo(int x, int y)
{
    UIA::MouseMoveEventData d;
    d.point = UIA::Point32{x, y};
    return d;
}

}  // namespace ZT::TGK::TEST
