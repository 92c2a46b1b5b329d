#pragma once
// The framework editor's GUI under test: the editor resources the bundles carry, registered for
// the test program; a window-less frame; a product view of a given size; message boxes answered
// by the test; and a preset folder tree the global preset database searches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppModule_UIA.h"
#include "Bundle_LINUX.h"
#include "CompTestSupport.h"
#include "ComponentUI_EFK.h"
#include "CurrentDSOHandle_GP.h"
#include "EasyPopupMenuControl_TGK.h"
#include "EasyScrollableForm_EFK.h"
#include "EventData_UIA.h"
#include "EventIds_UIA.h"
#include "FormManager_TGK.h"
#include "Init_TGK.h"
#include "MenuControl_TGK.h"
#include "LocationManager_EFK.h"
#include "Message_GP.h"
#include "PresetDatabase_EFK.h"
#include "ResourceFacade_UIA.h"
#include "WindowingFrame_TGK.h"
#include "db/PresetDatabaseTestSupport.h"

namespace ZT::EFK::GUI::TEST {

// A frame with a pretend window of the given size.
class TestFrame : public ZT::TGK::WindowingFrame {
public:
    explicit TestFrame(ZT::TGK::FormManager* manager = nullptr, bool owns = true)
        : WindowingFrame(nullptr, manager, owns)
    {
    }
    const ZT::UIA::WindowBase* getWindowBase() const override { return nullptr; }
    ZT::UIA::WindowBase* getWindowBase() override { return nullptr; }
    bool isFrameNull() const override { return false; }
    void setFrameKeyFocus() override {}
    bool releaseFrameKeyFocus() override { return true; }
    GP::Point getFrameSize() const override { return size; }
    void setFrameSize(const GP::Point& s) override { size = s; }
    void frameToWindow(GP::Point&) const override {}
    void frameToScreen(GP::Point&) const override {}
    void invalidateFrame() override {}
    void invalidateFrameRect(const GP::Rect&) override {}
    void setFrameCursor(void*) override {}
    void resetFrameCursor() override {}
    void onShowOverlayControl(GP::Rect&) override {}
    void onHideOverlayControl() override {}

    GP::Point size{600, 400};
};

// A product view: a plain scrollable form of a fixed size.
class TestView : public ZT::EFK::COMP::ComponentUI {
public:
    // As after the view read its form resource: content and visible size alike.
    TestView(ZT::EFK::COMP::Component& component, GP::Point size) : ComponentUI(component)
    {
        resize(size);
        setVisibleSize(size);
    }
};

class ViewComponent : public ZT::EFK::TEST::GainComponent {
public:
    ZT::EFK::COMP::ComponentUI* createView() override
    {
        return viewSize ? new TestView(*this, *viewSize) : nullptr;
    }
    std::optional<GP::Point> viewSize{GP::Point(400, 300)};
};

// One instance with a view-making component.
struct ViewInstance {
    ViewInstance()
    {
        ok = comp.init(mgr);
        comp.setSampleRate(44100.f, 128);
    }
    ZT::EFK::TEST::RecordingInterface iface;
    ViewComponent comp;
    ZT::EFK::COMP::Manager mgr{iface, comp};
    bool ok = false;
};

class TestModule : public ZT::UIA::AppModule {
public:
    bool init() override { return true; }
    void deInit(bool) override {}
};

struct Message {
    std::string text;
    ZT::GP::Message::eType type;
    ZT::GP::Message::eIcon icon;
    std::string title;
};

// Mouse input as the window delivers it to the form manager (window coordinates).
inline bool sendMouseButton(ZT::TGK::FormManager& manager, GP::Point p, ZT::UIA::eMouseButtonState state)
{
    ZT::UIA::MouseButtonEventData d;
    d.point = {p.x, p.y};
    d.button = ZT::UIA::kMouseLeft;
    d.state = state;
    return manager.sendEvent(ZT::UIA::kEventMouseButton, &d);
}

inline bool sendMouseMove(ZT::TGK::FormManager& manager, GP::Point p)
{
    ZT::UIA::MouseMoveEventData d;
    d.point = {p.x, p.y};
    return manager.sendEvent(ZT::UIA::kEventMouseMove, &d);
}

// A control's rectangle in window coordinates.
inline GP::Rect windowRect(ZT::TGK::Control& control)
{
    GP::Rect r = control.getPosition();
    control.translateRectToWindow(r);
    return r;
}

// A point 2 pixels inside a row of an open menu level, in the coordinates of the overlay the
// menu is shown on.
inline GP::Point menuRowPoint(const ZT::TGK::EasyPopupMenuControl& menu, int levelId, int row)
{
    const ZT::TGK::PopupMenuControlBase::Level* level = menu.getLevel(levelId);
    const GP::Point lt = level->getCellLeftTop(row, 0);
    const GP::Point o = level->getOrigin();
    return GP::Point(menu.getPosition().left + level->getPosition().left + lt.x + o.x + 2,
                     menu.getPosition().top + level->getPosition().top + lt.y + o.y + 1);
}

// Toolkit and framework started, the editor resources registered, the global preset database
// pointed at a temporary tree, message boxes recorded and answered by `answer`.
class EditorGuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.libOk());
        if (!ZT::TGK::Lib::isInitialized()) {
            ASSERT_TRUE(ZT::TGK::Lib::init());
            m_bOwnToolkit = true;
        }
        ZT::UIA::ResourceFacade::clearResourceMap();
        ZT::MACOS::Bundle* bundle = ZT::GP::getCurrentDSOHandle();
        ASSERT_NE(bundle, nullptr);
        static std::atomic<int> s_counter{0};
        m_name = "efk-editor-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++);
        m_container = std::filesystem::path(bundle->resourcesPath()) / (m_name + ".zrc");
        std::filesystem::create_directories(m_container.parent_path());
        std::filesystem::copy_file(ZT_EDITOR_RESOURCES, m_container,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(m_module.registerResourceContainer(m_name.c_str()));
        auto& db = ZT::EFK::DB::PresetDatabase::getDatabase();
        db.setLocations(
            [this](std::filesystem::path& out) {
                out = m_tree.factory;
                return std::filesystem::exists(out);
            },
            [this](std::filesystem::path& out, bool create) {
                out = m_tree.user;
                std::error_code ec;
                if (create)
                    std::filesystem::create_directories(out, ec);
                return std::filesystem::exists(out);
            });
        // Presets this instance saves are read back by the database as its own.
        ZT::SOUND::AuthoringApplicationInfo::getInstance().set(ZT::EFK::DB::TEST::kAppId,
                                                               ZT::GP::VersionNumber{1, 4, 1, 0, true});
        ASSERT_TRUE(db.init({}, {"Mirel EQ"}, "Filter/EQ", "Parametric EQ", ZT::EFK::DB::TEST::kAppId,
                            ZT::EFK::DB::PresetDatabase::ePresetFormatZTS));
        ZT::GP::Message::s_showMessageFunctor = [this](ZT::GP::CharSequence<char> text, ZT::GP::Message::eType type,
                                                       ZT::GP::Message::eButton, ZT::GP::Message::eIcon icon,
                                                       const char* title) {
            messages.push_back({std::string(text.data(), text.size()), type, icon, title ? title : ""});
            return answer;
        };
    }
    void TearDown() override
    {
        ZT::GP::Message::s_showMessageFunctor = nullptr;
        auto& db = ZT::EFK::DB::PresetDatabase::getDatabase();
        db.setLocations(&ZT::EFK::DB::LocationManager::getFactoryPresetLocation,
                        &ZT::EFK::DB::LocationManager::getUserPresetLocation);
        db.scan();
        ZT::UIA::ResourceFacade::clearResourceMap();
        std::error_code ec;
        std::filesystem::remove(m_container, ec);
        if (m_bOwnToolkit)
            ZT::TGK::Lib::deInit();
    }

    // Every regular file below the tree's root.
    std::vector<std::filesystem::path> filesInTree() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_tree.root))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        return files;
    }

    ZT::EFK::DB::TEST::PresetTree m_tree;
    TestModule m_module;
    std::string m_name;
    std::filesystem::path m_container;
    bool m_bOwnToolkit = false;
    std::vector<Message> messages;
    ZT::GP::Message::eButton answer = ZT::GP::Message::eButtonOk;
};

}  // namespace ZT::EFK::GUI::TEST
