// The component view's parameter polling and poller bindings, and the background worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "CompTestSupport.h"
#include "ComponentUI_EFK.h"
#include "GenericControl_TGK.h"
#include "Init_TGK.h"
#include "LabelControl_TGK.h"
#include "ThreadWorker_EFK.h"

namespace ZT::EFK::TEST {
namespace {

// A toolkit control that is a parameter poller, as the framework's selectors and switches are.
class PollingControl : public ZT::TGK::GenericControl, public GUI::ParameterPoller {};

// A selector that records the label it is given.
class LabelledSelector : public ZT::TGK::GenericControl {
public:
    void connectValueLabel(ZT::TGK::LabelControl* label) { connected = label; }
    ZT::TGK::LabelControl* connected = nullptr;
};

// Counts notifications by parameter ID, so a test can tell a merged report from a repeated one.
class CountingView : public COMP::ComponentUI {
public:
    using ComponentUI::ComponentUI;
    void onParameterChanged(const COMP::ParameterBase* parameter) override { ++changes[parameter->getID()]; }
    void refreshPresetNameLabel() override { ++refreshes; }
    std::map<std::string, int> changes;
    int refreshes = 0;
};

class ComponentUITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The toolkit has to be up before the first control is constructed; TearDown() therefore
        // destroys the view before it shuts the toolkit down.
        ASSERT_TRUE(ZT::TGK::Lib::init());
        ASSERT_TRUE(instance.ok);
        view = std::make_unique<CountingView>(instance.comp);
        auto add = [&](ZT::TGK::Control* control, uint32_t id) {
            control->setID(id);
            view->addControl(control);
        };
        // IDs 5 and 7 are pollers, 6 is a plain control, 17 a selector and 4 a label. The plain
        // control serves as the wrong kind in the tests for refused connections, and ID 99 stays
        // unused as the missing one.
        add(new PollingControl(), 5);
        add(new PollingControl(), 7);
        add(new ZT::TGK::GenericControl(), 6);
        add(new LabelledSelector(), 17);
        add(new ZT::TGK::LabelControl(), 4);
        view->init();
    }
    void TearDown() override {
        view->deInit();
        view.reset();
        ZT::TGK::Lib::deInit();
    }
    void tick() {
        // The event is sent directly, without a running timer, so the tests can check the view as
        // soon as this returns.
        ZT::UIA::TimerEventData timer;
        view->sendEvent(ZT::UIA::kEventTimer, &timer);
    }
    PollingControl* poller(uint32_t id) { return dynamic_cast<PollingControl*>(view->getControl(id)); }

    Instance instance;
    std::unique_ptr<CountingView> view;
};

TEST_F(ComponentUITest, ParameterChangedTwiceBetweenTicksIsReportedOnce) {
    tick();  // whatever start-up marked
    view->changes.clear();
    instance.param("GAIN").setValue(0.7f);
    instance.param("GAIN").setValue(0.2f);
    tick();
    EXPECT_EQ(view->changes, (std::map<std::string, int>{{"GAIN", 1}}));
    // Nothing changed since the last tick, so the count has to stay at 1.
    tick();
    EXPECT_EQ(view->changes["GAIN"], 1);
}

// Parameter changes arrive on the audio thread: the component only raises a request, which the
// view takes on its own timer; a modified preset raises none.
TEST_F(ComponentUITest, AStoredParameterChangeNeverCallsTheViewFromTheChangingThread) {
    instance.comp.setView(view.get());
    instance.comp.setModified(false);
    // The call really comes from another thread, and the join makes its effects visible before the
    // checks below.
    std::thread audio([&] { instance.comp.onParameterChanged(&instance.param("GAIN")); });
    audio.join();
    EXPECT_EQ(view->refreshes, 0);
    EXPECT_TRUE(instance.comp.takePresetNameRefresh());
    // Taking the request also clears it, so one change yields one refresh.
    EXPECT_FALSE(instance.comp.takePresetNameRefresh());

    instance.comp.setModified(true);
    instance.comp.onParameterChanged(&instance.param("GAIN"));
    EXPECT_FALSE(instance.comp.takePresetNameRefresh());
    // Detached here because TearDown() destroys the view while the component lives on in the
    // fixture.
    instance.comp.setView(nullptr);
}

TEST_F(ComponentUITest, ConnectBindsOnlyAPollerControlToAKnownParameter) {
    using Connect = COMP::ComponentUI::ConnectParameterPoller<PollingControl>;
    COMP::ParameterBase& gain = instance.param("GAIN");
    // Start-up may have set refresh bits; clearing them means the full mask seen below comes from
    // connect().
    gain.getPendingRefreshMask().store(0);
    Connect::connect(view.get(), 5, "GAIN");
    EXPECT_EQ(poller(5)->getParameter(), &gain);
    EXPECT_NE(poller(5)->getSubscriptionBit(), 0u);
    // The poller's own bit has to appear in the parameter's subscriber mask; other bits do not
    // matter here.
    EXPECT_EQ(gain.getSubscriberMask() & poller(5)->getSubscriptionBit(), poller(5)->getSubscriptionBit());
    EXPECT_EQ(gain.getPendingRefreshMask().load(), COMP::ParameterBase::kAllRefresh);  // first refresh due
    EXPECT_EQ(view->getPollerCount(), 1u);

    Connect::connect(view.get(), 99, "GAIN");  // no such control
    Connect::connect(view.get(), 6, "GAIN");   // not a poller
    Connect::connect(view.get(), 7, "NOPE");   // no such parameter
    EXPECT_EQ(view->getPollerCount(), 1u);
    EXPECT_EQ(poller(7)->getParameter(), nullptr);

    // Disconnecting has to undo both sides: the poller forgets its parameter and the parameter
    // drops the subscriber bit.
    view->disconnectAllPollers();
    EXPECT_EQ(view->getPollerCount(), 0u);
    EXPECT_EQ(poller(5)->getParameter(), nullptr);
    EXPECT_EQ(gain.getSubscriberMask(), 0u);
}

TEST_F(ComponentUITest, LabelGoesToTheSelectorOnlyWhenBothExist) {
    auto* selector = dynamic_cast<LabelledSelector*>(view->getControl(17));
    // A missing selector, a missing label and a control of the wrong type each have to leave the
    // selector untouched.
    view->connectLabelToSelectorEFK<LabelledSelector>(4, 99);
    view->connectLabelToSelectorEFK<LabelledSelector>(99, 17);
    view->connectLabelToSelectorEFK<LabelledSelector>(6, 17);  // not a label
    EXPECT_EQ(selector->connected, nullptr);
    view->connectLabelToSelectorEFK<LabelledSelector>(4, 17);
    EXPECT_EQ(selector->connected, view->getControl(4));
}

// A worker whose rounds block until the test lets them go.
class GatedWorker : public COMP::ThreadWorker {
public:
    // The worker thread calls doThreadWork() and uses these atomics, so it has to be stopped here;
    // by the time a base destructor runs, this part of the object is gone.
    ~GatedWorker() override { close(); }
    std::atomic<int> rounds{0};
    std::atomic<bool> busy{false};
    std::atomic<bool> release{false};

protected:
    bool doThreadWork() override {
        busy = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Each round uses up its own release. The order matters: release and busy are cleared
        // before rounds goes up, so a test that sees rounds == 1 and then busy knows that the
        // second round has begun and that its next release will not be wiped by the first.
        release = false;
        busy = false;
        ++rounds;
        return true;
    }
};

// Polls every millisecond and gives up after ten seconds, so a worker that never gets there fails
// the test instead of hanging it.
template <class F>
bool waitFor(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ThreadWorker, WakesWhileBusyMergeIntoOneMoreRound) {
    GatedWorker worker;
    worker.invokeThread();
    ASSERT_TRUE(waitFor([&] { return worker.busy.load(); }));
    // These three wakes arrive during round one and may cause only one more, so the total is 2 and
    // not 4.
    for (int i = 0; i < 3; ++i) worker.invokeThread();
    worker.release = true;
    ASSERT_TRUE(waitFor([&] { return worker.rounds == 1 && worker.busy; }));  // the merged round
    worker.release = true;
    ASSERT_TRUE(waitFor([&] { return worker.rounds == 2; }));
    // Leaves time for a surplus round to show itself. It would stay blocked with busy set, as no
    // release is pending, so the check on busy catches it even though rounds would still be 2.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(worker.busy);
    EXPECT_EQ(worker.rounds, 2);
}

TEST(ThreadWorker, ClosingAWaitingWorkerDoesNoMoreWork) {
    GatedWorker worker;
    // Gives the worker time to reach its wait before it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    worker.close();
    EXPECT_EQ(worker.rounds, 0);
    worker.invokeThread();  // after close: nothing runs, nothing blocks
    EXPECT_EQ(worker.rounds, 0);
}

}  // namespace
}  // namespace ZT::EFK::TEST
