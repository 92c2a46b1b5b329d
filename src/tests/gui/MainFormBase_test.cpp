// The main form built from the editor resources: header layout, the preset name label, the
// save-as entry, the header menus and the release of what it made.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <cstring>
#include <semaphore>
#include <thread>

#include "ComponentContainerControl_EFK.h"
#include "FilePanel_LINUX.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "FormManager_EFK.h"
#include "InterfaceVSTHeadless_AB.h"
#include "GuiTestSupport.h"
#include "ButtonMenuControl2_TGK.h"
#include "Keys_UIA.h"
#include "LabelControl_TGK.h"
#include "MainFormBase_EFK.h"
#include "Picture_UIA.h"
#include "PngFile_LINUX.h"
#include "PresetManager_EFK.h"
#include "PresetNameCut_EFK.h"
#include "SwitchControl_TGK.h"
#include "TextEditControl_TGK.h"
#include "Utf_LINUX.h"

namespace ZT::EFK::GUI::TEST {
namespace {

namespace fs = std::filesystem;

bool isValidUtf8(const std::string& s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t i = 0; i < s.size();) {
        char32_t c;
        const size_t n = ZT::MACOS::decodeUtf8(p, s.size(), i, c);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

class MainFormTest : public EditorGuiTest {
protected:
    void SetUp() override
    {
        EditorGuiTest::SetUp();
        ASSERT_TRUE(instance.ok);
        manager = new FormManager();
        frame = std::make_unique<TestFrame>(manager, true);
        manager->setManagerContainer(frame.get());
        form = makeForm();
        manager->init(form.get(), nullptr);
    }
    void TearDown() override
    {
        manager->deInit();
        manager->resetForms();
        form.reset();
        frame.reset();
        EditorGuiTest::TearDown();
    }
    ZT::EFK::DB::PresetManager& presets() { return *instance.mgr.getPresetManager(); }
    ZT::TGK::Control* header(uint32_t id) { return form->getHeaderForm()->getControl(id); }
    int labelWidth(const std::string& text)
    {
        const ZT::TGK::Font* font = form->getPresetNameLabel()->getFont();
        return font->getStringWidth(text.c_str(), int(text.size()));
    }
    int labelSpace()
    {
        ZT::TGK::LabelControl* label = form->getPresetNameLabel();
        const GP::Rect& r = label->getPosition();
        return r.right - r.left - label->getTextBorderLeft() - label->getTextBorderRight();
    }
    virtual std::unique_ptr<MainFormBase> makeForm() { return std::make_unique<MainFormBase>(instance.mgr); }
    bool keyEvent(uint32_t control, uint32_t listenerEvent, uint32_t key)
    {
        ZT::UIA::KeyDownEventData down;
        down.key = key;
        ZT::TGK::ControlEventData data;
        data.event = ZT::UIA::kEventKeyDown;
        data.data = &down;
        return form->onControlEvent(control, listenerEvent, &data);
    }
    bool clickMainForm(int x, int y)
    {
        ZT::UIA::MouseButtonEventData d;
        d.point = {x, y};
        d.button = ZT::UIA::kMouseLeft;
        d.state = ZT::UIA::kMouseDown;
        const bool handled = form->onEvent(ZT::UIA::kEventMouseButton, &d);
        d.state = ZT::UIA::kMouseUp;
        form->onEvent(ZT::UIA::kEventMouseButton, &d);
        return handled;
    }

    ViewInstance instance;
    FormManager* manager = nullptr;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<MainFormBase> form;
};

TEST_F(MainFormTest, HeaderFromResourcesIsLaidOutOnTheFormWidth)
{
    ASSERT_NE(form->getHeaderForm(), nullptr);
    for (uint32_t id : {1u, 4u, 6u, 7u, 8u, 10u, 13u})
        EXPECT_NE(header(id), nullptr) << "header control " << id;
    ASSERT_NE(form->getPresetNameLabel(), nullptr);
    ASSERT_NE(form->getABSwitch(), nullptr);
    EXPECT_EQ(form->getHeaderResourceManager(), form->getHeaderForm()->getResourceManager());
    EXPECT_FALSE(form->isSaveAsVisible());

    const int width = form->getVisibleSize().x;
    const GP::Rect& label = form->getPresetNameLabel()->getPosition();
    EXPECT_EQ((label.left + label.right) / 2, width / 2);
    EXPECT_EQ(header(4)->getPosition().left, width - 31);
    // Previous and next keep their distance to the label; the plug-in menu stays put.
    EXPECT_EQ(label.left - header(7)->getPosition().right, 4);
    EXPECT_EQ(header(6)->getPosition().left - label.right, 4);
    EXPECT_EQ(header(13)->getPosition().left, 6);
    EXPECT_EQ(form->getPresetNameLabel()->getTextBorderLeft(), 24);
    // The house typeface at 11 pixels.
    const ZT::TGK::Font* font = form->getPresetNameLabel()->getFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getStandardTrueTypeID(), 2u);
    EXPECT_EQ(font->getFontHeight(), 11);
}

TEST_F(MainFormTest, LabelCutKeepsWholeCharactersAndTheModifiedMark)
{
    // A name that fits is shown as it is.
    form->updatePresetNameLabel("Warm Pad");
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "Warm Pad");

    // Two-, three- and four-byte characters: the cut never lands inside one.
    std::string name;
    for (int i = 0; i < 12; ++i)
        name += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9";  // é € 🎹
    form->updatePresetNameLabel("* " + name);
    const std::string shown = form->getPresetNameLabel()->getText();
    ASSERT_GT(shown.size(), 5u);
    EXPECT_TRUE(isValidUtf8(shown));
    EXPECT_EQ(shown.substr(0, 2), "* ");
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string kept = shown.substr(0, shown.size() - 3);
    EXPECT_EQ(("* " + name).compare(0, kept.size(), kept), 0);
    EXPECT_LE(labelWidth(shown), labelSpace());
    // One more character would not have fitted.
    size_t next = kept.size() + 1;
    while (next < name.size() + 2 && (static_cast<unsigned char>(("* " + name)[next]) & 0xC0) == 0x80)
        ++next;
    EXPECT_GT(labelWidth(("* " + name).substr(0, next) + "..."), labelSpace());

    // Invalid bytes are shown as replacement characters.
    form->updatePresetNameLabel("A\xFF" "B");
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "A\xEF\xBF\xBD" "B");
}

TEST_F(MainFormTest, UpdateShowsTheModifiedMarkBeforeTheName)
{
    instance.comp.setModified(true);
    form->requestRefresh();
    form->update();
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "* ");
    instance.comp.setModified(false);
    form->requestRefresh();
    form->update();
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "");
}

TEST_F(MainFormTest, SaveAsWithoutPresetProposesNewPresetAndReturnSavesIntoTheUserFolder)
{
    form->requestSaveAs();
    form->update();
    ASSERT_TRUE(form->isSaveAsVisible());
    EXPECT_EQ(form->getNameEditText(), "NewPreset");
    EXPECT_TRUE(form->getSaveAsForm()->getControl(MainFormBase::kOkID)->isEnabled());

    // Another key does nothing; Return (also keypad Enter with modifiers) saves, and so does Tab,
    // which ends the entry's editing as Return does.
    EXPECT_TRUE(keyEvent(MainFormBase::kNameEditID, ZT::TGK::kListenerValue, ZT::UIA::kKeyUp));
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_TRUE(keyEvent(MainFormBase::kNameEditID, ZT::TGK::kListenerValue,
                         ZT::UIA::kKeyReturn | ZT::UIA::kKeyKeypad | ZT::UIA::kModShift));
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_FALSE(form->getSaveAsForm()->getControl(MainFormBase::kOkID)->isEnabled());
    EXPECT_TRUE(fs::exists(m_tree.user / "NewPreset.ztfx"));
    EXPECT_EQ(presets().getPresetName(), "NewPreset");
    EXPECT_FALSE(presets().getCurrentPreset().factory);
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "NewPreset");
    EXPECT_TRUE(messages.empty());

    form->requestSaveAs();
    form->update();
    form->setNameEditText("Tabbed");
    EXPECT_TRUE(keyEvent(MainFormBase::kNameEditID, ZT::TGK::kListenerValue, uint32_t(ZT::UIA::kKeyTab) | ZT::UIA::kModShift));
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_TRUE(fs::exists(m_tree.user / "Tabbed.ztfx"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainFormTest, TypingIntoTheOpenEntryEditsTheNameAndReturnSaves)
{
    // Keys go the way the window sends them: through the form manager to the focused field.
    auto key = [this](uint32_t code) {
        ZT::UIA::KeyDownEventData down;
        down.key = code;
        return manager->sendEvent(ZT::UIA::kEventKeyDown, &down);
    };
    auto type = [this](const std::string& text) {
        ZT::UIA::TextEventData t;
        t.text = text;
        return manager->sendEvent(ZT::UIA::kEventText, &t);
    };
    form->onSaveAsClicked();
    auto* edit = dynamic_cast<ZT::TGK::TextEditControl*>(form->getSaveAsForm()->getControl(MainFormBase::kNameEditID));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getSelectedRange(), (ZT::UIA::TextInputBase::tRange{0, 9}));  // the whole proposal
    EXPECT_TRUE(type("Lead \xC3\xA9"));  // replaces the selection
    EXPECT_EQ(form->getNameEditText(), "Lead \xC3\xA9");
    EXPECT_TRUE(key(ZT::UIA::kKeyBackspace));  // removes the whole é
    EXPECT_TRUE(type("2"));
    EXPECT_TRUE(key(ZT::UIA::kKeyReturn));
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_TRUE(fs::exists(m_tree.user / "Lead 2.ztfx"));

    form->onSaveAsClicked();
    EXPECT_TRUE(key(ZT::UIA::kKeyEscape));
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_EQ(filesInTree().size(), 1u);
}

TEST_F(MainFormTest, EscapeAndCancelCloseTheEntryWithoutSaving)
{
    form->onSaveAsClicked();
    EXPECT_TRUE(keyEvent(MainFormBase::kNameEditID, ZT::TGK::kListenerEditEnd, ZT::UIA::kKeyReturn));
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_TRUE(keyEvent(MainFormBase::kNameEditID, ZT::TGK::kListenerEditEnd, ZT::UIA::kKeyEscape));
    EXPECT_FALSE(form->isSaveAsVisible());

    form->onSaveAsClicked();
    form->onControlEvent(MainFormBase::kCancelID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_TRUE(filesInTree().empty());
}

TEST_F(MainFormTest, ClickOutsideTheOpenEntryIsSwallowed)
{
    // The plug-in menu button opens its popup while the entry is closed...
    const GP::Rect menu = header(MainFormBase::kPluginMenuID)->getPosition();
    clickMainForm(menu.left + 2, menu.top + 2);
    ASSERT_NE(form->getOpenPopup(), nullptr);
    form->closePopupMenus();

    // ...and does nothing while it is open; the entry keeps the keyboard, also for a press that
    // comes the way the window sends it, through the form manager.
    form->onSaveAsClicked();
    EXPECT_TRUE(clickMainForm(menu.left + 2, menu.top + 2));
    EXPECT_EQ(form->getOpenPopup(), nullptr);
    EXPECT_TRUE(form->isSaveAsVisible());
    const GP::Rect r = windowRect(*header(MainFormBase::kPluginMenuID));
    sendMouseButton(*manager, GP::Point(r.left + 2, r.top + 2), ZT::UIA::kMouseDown);
    sendMouseButton(*manager, GP::Point(r.left + 2, r.top + 2), ZT::UIA::kMouseUp);
    EXPECT_EQ(form->getOpenPopup(), nullptr);
    ZT::UIA::TextEventData typed;
    typed.text = "Kept";
    EXPECT_TRUE(manager->sendEvent(ZT::UIA::kEventText, &typed));
    EXPECT_EQ(form->getNameEditText(), "Kept");
    EXPECT_TRUE(form->isSaveAsVisible());
}

TEST_F(MainFormTest, HeaderMenuOpensAsOverlayAndClosePopupMenusClosesIt)
{
    auto* button = dynamic_cast<ZT::TGK::ButtonMenuControl2*>(header(MainFormBase::kPresetMenuID));
    ASSERT_NE(button, nullptr);
    const GP::Rect r = windowRect(*button);
    sendMouseButton(*manager, GP::Point(r.left + 2, r.top + 2), ZT::UIA::kMouseDown);
    sendMouseButton(*manager, GP::Point(r.left + 2, r.top + 2), ZT::UIA::kMouseUp);
    EXPECT_EQ(form->getOpenPopup(), &button->getMenu());
    EXPECT_EQ(manager->getOverlayControlID(), MainFormBase::kPresetMenuID);
    EXPECT_TRUE(manager->getOverlayForm().isVisible());

    form->closePopupMenus();
    EXPECT_EQ(form->getOpenPopup(), nullptr);
    EXPECT_FALSE(manager->getOverlayForm().isVisible());
    EXPECT_EQ(button->getValue(), 0u);
}

TEST_F(MainFormTest, ReplaceQuestionForAnExistingFileDecidesTheSave)
{
    // "Lead 2.0" becomes "Lead 2.ztfx": the question names "Lead 2", the preset whose file Yes
    // overwrites, not the name typed.
    ZT::EFK::DB::TEST::writeBytes(m_tree.user / "Lead 2.ztfx", "old");
    form->onSaveAsClicked();
    form->setNameEditText("Lead 2.0");
    answer = ZT::GP::Message::eButtonNo;
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "\"Lead 2\" already exists. Do you want to replace it?");
    EXPECT_EQ(messages[0].type, ZT::GP::Message::eYesNo);
    EXPECT_EQ(messages[0].title, "Save Preset");
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(m_tree.user / "Lead 2.ztfx"), "old");

    answer = ZT::GP::Message::eButtonYes;
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_NE(ZT::EFK::DB::TEST::readBytes(m_tree.user / "Lead 2.ztfx"), "old");
    EXPECT_EQ(presets().getCurrentPreset().path, m_tree.user / "Lead 2.ztfx");
}

TEST_F(MainFormTest, EmptyNameAsksForANameAndKeepsTheEntryOpen)
{
    form->onSaveAsClicked();
    form->setNameEditText("");
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Please enter a valid name!");
    EXPECT_EQ(messages[0].icon, ZT::GP::Message::eIconInformation);
    EXPECT_TRUE(form->isSaveAsVisible());
}

// A file in the user folder's chain keeps the folder from being made: the user is told which
// folder and why, and the entry stays open to try again.
TEST_F(MainFormTest, SaveIntoAFolderThatCannotBeMadeSaysWhyAndKeepsTheEntryOpen)
{
    auto& db = ZT::EFK::DB::PresetDatabase::getDatabase();
    db.setLocations([this](fs::path& out) { out = m_tree.factory; return fs::exists(out); },
                    [this](fs::path& out, bool create) {
                        out = m_tree.user;
                        std::error_code ec;
                        if (create)
                            fs::create_directories(out, ec);
                        return fs::is_directory(out, ec);
                    });
    fs::remove_all(m_tree.user.parent_path());
    ZT::EFK::DB::TEST::writeBytes(m_tree.user.parent_path(), "not a folder");
    form->onSaveAsClicked();
    form->setNameEditText("Lead");
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("The preset folder \"" + m_tree.user.string() + "\" cannot be created: "),
              std::string::npos)
        << messages[0].text;
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_EQ(filesInTree(), std::vector<fs::path>{m_tree.user.parent_path()});
}

TEST_F(MainFormTest, BadNamesAreReportedAndWriteNothing)
{
    const std::string cases[] = {
        "a/b", "a\\b", "..", "x..y", "a:b", std::string("a\0b", 3), "tab\there", "bad\xFF" "utf8", "<lead>", "\xC3",
    };
    for (const std::string& name : cases) {
        messages.clear();
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_NE(messages[0].text.find("could not be saved. The name might contain illegal characters.\n"
                                        "Please try saving it under a different name."),
                  std::string::npos)
            << name;
        EXPECT_EQ(messages[0].type, ZT::GP::Message::eOk);
        // The entry stays open to try another name, as after every failed save.
        EXPECT_TRUE(form->isSaveAsVisible());
        EXPECT_TRUE(filesInTree().empty()) << name;
    }
    // A name too long for a file name says so, shown cut to 60 characters.
    messages.clear();
    form->onSaveAsClicked();
    form->setNameEditText(std::string(241, 'n'));
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "\"" + std::string(60, 'n') +
                                    "...\" could not be saved. The name is too long.\nPlease try saving it under a "
                                    "shorter name.");
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_TRUE(filesInTree().empty());
    // A name of 240 bytes is still accepted.
    messages.clear();
    form->onSaveAsClicked();
    form->setNameEditText(std::string(240, 'n'));
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(filesInTree().size(), 1u);
}

// The current user preset lies outside the user preset folder (a project from another account,
// a moved folder): a new preset goes into the user preset folder, never next to it.
TEST_F(MainFormTest, SaveAsBesideAPresetOutsideTheUserFolderSavesIntoTheUserFolder)
{
    form->onSaveAsClicked();
    form->setNameEditText("Mine");
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_EQ(presets().getCurrentPreset().path, m_tree.user / "Mine.ztfx");
    const fs::path moved = m_tree.root / "moved" / "Mirel EQ";
    ZT::EFK::DB::PresetDatabase::getDatabase().setLocations(
        [this](fs::path& out) { out = m_tree.factory; return fs::exists(out); },
        [moved](fs::path& out, bool create) {
            out = moved;
            std::error_code ec;
            if (create)
                fs::create_directories(out, ec);
            return fs::is_directory(out, ec);
        });
    messages.clear();
    form->onSaveAsClicked();
    form->setNameEditText("Second");
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_TRUE(fs::is_regular_file(moved / "Second.ztfx"));
    EXPECT_FALSE(fs::exists(m_tree.user / "Second.ztfx"));
    EXPECT_EQ(presets().getCurrentPreset().path, moved / "Second.ztfx");
}

// A disk that takes no more bytes (the file-size limit stops the super-user too): the user is
// told the system's reason, not that the name might be illegal, and the entry stays open.
TEST_F(MainFormTest, SaveOntoAFullDiskSaysWhyAndKeepsTheEntryOpen)
{
    form->onSaveAsClicked();
    form->setNameEditText("Lead");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
        const bool told = messages.size() == 1 &&
                          messages[0].text == "\"Lead\" could not be saved in \"" + m_tree.user.string() + "\": " +
                                                  std::strerror(EFBIG) + "." &&
                          form->isSaveAsVisible();
        ::_exit(told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(filesInTree().empty());
}

// Replacing a preset leaves one entry for its file, numbered as before: the entries of the old
// content go (another preset's state, loaded from its file or saved by another instance, has
// another identity), and the program numbers still name the presets.
TEST_F(MainFormTest, ReplacingAPresetLeavesOneEntryForItsFileNumberedAsBefore)
{
    auto& db = ZT::EFK::DB::PresetDatabase::getDatabase();
    const auto saveAs = [this](const std::string& name) {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    };
    answer = ZT::GP::Message::eButtonYes;
    for (const char* name : {"A", "B", "C"})
        saveAs(name);
    ViewInstance other;
    ASSERT_TRUE(other.ok);
    std::vector<ZT::EFK::DB::Preset> saved;
    ASSERT_TRUE(other.mgr.getPresetManager()->save((m_tree.user / "Other.ztfx").string(), saved, true));
    ASSERT_TRUE(presets().load((m_tree.user / "Other.ztfx").string()));
    saveAs("C");
    saveAs("B");
    ASSERT_TRUE(other.mgr.getPresetManager()->save((m_tree.user / "A.ztfx").string(), saved, true));
    saveAs("B");  // the same identity again
    EXPECT_EQ(messages.size(), 3u);  // the replace questions

    std::vector<std::string> names;
    for (const ZT::EFK::DB::Preset& p : db.getUserPresets()) {
        EXPECT_EQ(p.index, names.size()) << p.name;
        names.push_back(p.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "Other"}));
    EXPECT_EQ(presets().getPresetName(2u), "C");
    EXPECT_EQ(presets().getPresetName(), "B");
    EXPECT_EQ(presets().getCurrentPresetIndex(), 1u);
}

TEST_F(MainFormTest, ASwitchSelectsTheCompareSlot)
{
    ZT::TGK::SwitchControl* ab = form->getABSwitch();
    ab->setValue(1);
    form->onControlEvent(MainFormBase::kABSwitchID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_EQ(presets().getSelectedSlot(), 1u);
    ab->setValue(0);
    form->onControlEvent(MainFormBase::kABSwitchID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_EQ(presets().getSelectedSlot(), 0u);
    // update shows the preset manager's slot.
    presets().selectB();
    form->update();
    EXPECT_EQ(ab->getValue(), 1u);
}

// Every load from the editor is a program change the host hears of (it reads the present preset
// then): a step, either compare slot, and a preset file the user picks with "Load".
TEST_F(MainFormTest, EveryLoadFromTheEditorTellsTheHost)
{
    std::string alpha;
    for (const char* name : {"Alpha", "Beta"}) {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
        if (alpha.empty())
            alpha = presets().getCurrentFile();
    }
    ASSERT_FALSE(alpha.empty());
    ZT::WINSYS::ScriptedFilePanel panel;
    ZT::WINSYS::IFilePanelRunner* previous = ZT::WINSYS::installFilePanelRunner(&panel);
    panel.pushOK(alpha);
    ZT::TGK::SwitchControl* ab = form->getABSwitch();
    const auto slot = [&](uint32_t value) {
        ab->setValue(value);
        form->onControlEvent(MainFormBase::kABSwitchID, ZT::TGK::kListenerValue, nullptr);
    };
    const struct {
        const char* what;
        std::function<void()> load;
    } loads[] = {
        {"the previous preset", [&] { form->onControlEvent(MainFormBase::kPrevID, ZT::TGK::kListenerValue, nullptr); }},
        // Slot B starts as a copy of A (nothing loads); then it holds the next preset.
        {"the next preset in slot B",
         [&] {
             slot(1);
             form->onControlEvent(MainFormBase::kNextID, ZT::TGK::kListenerValue, nullptr);
         }},
        {"slot A again", [&] { slot(0); }},
        {"slot B again", [&] { slot(1); }},
        {"a preset file", [&] { form->onLoadClicked(); }},
    };
    for (const auto& l : loads) {
        const int before = instance.iface.programChanges;
        l.load();
        EXPECT_GT(instance.iface.programChanges, before) << l.what;
    }
    EXPECT_EQ(presets().getPresetName(), "Alpha");
    ZT::WINSYS::installFilePanelRunner(previous);
}

TEST_F(MainFormTest, NextAndPreviousStepThroughTheUserPresets)
{
    for (const char* name : {"Alpha", "Beta"}) {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    }
    ASSERT_EQ(presets().getPresetName(), "Beta");
    form->onControlEvent(MainFormBase::kPrevID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_EQ(presets().getPresetName(), "Alpha");
    form->update();
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "Alpha");
    form->onControlEvent(MainFormBase::kNextID, ZT::TGK::kListenerValue, nullptr);
    EXPECT_EQ(presets().getPresetName(), "Beta");
}

// Regenerate on purpose with ZT_UPDATE_GOLDENS=1 after a deliberate change of the resources.
TEST_F(MainFormTest, HeaderWithOpenNameEntryDrawsAsTheGolden)
{
    form->updatePresetNameLabel("Warm Pad \xC3\xA9");
    form->onSaveAsClicked();
    const GP::Point size = manager->getSize();
    ZT::UIA::Picture picture;
    ASSERT_TRUE(picture.setSize(size.x, size.y, false));
    manager->onDraw(picture, GP::Region(GP::Rect(0, 0, size.x, size.y)), ZT::TGK::FormManager::eDrawAll);
    std::string message;
    const std::string path = std::string(ZT_TEST_DATA_DIR) + "/main_form_header.png";
    EXPECT_TRUE(ZT::WINSYS::matchGoldenPNG(path, reinterpret_cast<const uint8_t*>(picture.getData()),
                                           picture.getWidth(), picture.getHeight(), size_t(picture.getWidth()) * 4,
                                           message))
        << message;
}

TEST_F(MainFormTest, DeleteAsksFirstAndRemovesOnlyOnOk)
{
    form->onSaveAsClicked();
    form->setNameEditText("Doomed");
    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    ASSERT_TRUE(fs::exists(m_tree.user / "Doomed.ztfx"));

    answer = ZT::GP::Message::eButtonCancel;
    form->onDeleteClicked();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Delete Doomed from disk");
    EXPECT_EQ(messages[0].title, "Delete Preset");
    EXPECT_EQ(messages[0].icon, ZT::GP::Message::eIconWarning);
    EXPECT_EQ(messages[0].type, ZT::GP::Message::eOkCancel);
    EXPECT_TRUE(fs::exists(m_tree.user / "Doomed.ztfx"));

    answer = ZT::GP::Message::eButtonOk;
    form->onDeleteClicked();
    EXPECT_FALSE(fs::exists(m_tree.user / "Doomed.ztfx"));
}

// A form whose questions are answered later, as an editor's box answers them.
class LaterAnswers : public MainFormBase {
public:
    using MainFormBase::MainFormBase;
    void ask(const Question& question, Answer onAnswer) override
    {
        asked.push_back(question.text);
        pending = std::move(onAnswer);
    }
    void answer(ZT::GP::Message::eButton button)
    {
        Answer onAnswer = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(onAnswer);
        onAnswer(button);
    }
    std::vector<std::string> asked;
    Answer pending;
};

class MainFormLaterTest : public MainFormTest {
protected:
    std::unique_ptr<MainFormBase> makeForm() override { return std::make_unique<LaterAnswers>(instance.mgr); }
    LaterAnswers& later() { return static_cast<LaterAnswers&>(*form); }
    void saveAs(const std::string& name)
    {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    }
};

// Nothing happens until the answer comes, and an OK for a preset that is no longer the current
// one (the host loaded another meanwhile) deletes nothing.
TEST_F(MainFormLaterTest, DeleteActsOnTheAnswerAndOnlyOnThePresetItAskedAbout)
{
    saveAs("Doomed");
    form->onDeleteClicked();
    ASSERT_EQ(later().asked, std::vector<std::string>{"Delete Doomed from disk"});
    EXPECT_TRUE(fs::exists(m_tree.user / "Doomed.ztfx"));
    saveAs("Other");
    later().answer(ZT::GP::Message::eButtonOk);
    EXPECT_TRUE(fs::exists(m_tree.user / "Doomed.ztfx"));
    EXPECT_TRUE(fs::exists(m_tree.user / "Other.ztfx"));

    form->onDeleteClicked();
    later().answer(ZT::GP::Message::eButtonOk);
    EXPECT_FALSE(fs::exists(m_tree.user / "Other.ztfx"));
}

// The old file stays until a Yes; after a No the entry is still open to change the name.
TEST_F(MainFormLaterTest, ReplaceWritesOnlyOnALaterYes)
{
    ZT::EFK::DB::TEST::writeBytes(m_tree.user / "Lead.ztfx", "old");
    saveAs("Lead");
    ASSERT_EQ(later().asked.size(), 1u);
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(m_tree.user / "Lead.ztfx"), "old");
    later().answer(ZT::GP::Message::eButtonNo);
    EXPECT_TRUE(form->isSaveAsVisible());
    EXPECT_EQ(ZT::EFK::DB::TEST::readBytes(m_tree.user / "Lead.ztfx"), "old");

    form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    later().answer(ZT::GP::Message::eButtonYes);
    EXPECT_FALSE(form->isSaveAsVisible());
    EXPECT_NE(ZT::EFK::DB::TEST::readBytes(m_tree.user / "Lead.ztfx"), "old");
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The instance of a VST 2 bundle: its state lock is what the host's state calls take.
struct VSTViewInstance {
    static ZT::AB::ConfigVST2 config()
    {
        ZT::AB::ConfigVST2 c;
        c.m_hostCallback = &quietHost;
        c.m_iNumInputs = 2;
        c.m_iNumOutputs = 2;
        return c;
    }
    VSTViewInstance()
    {
        ok = comp.init(mgr);
        comp.setSampleRate(44100.f, 128);
    }
    ZT::AB::InterfaceVSTHeadless iface{config()};
    ViewComponent comp;
    ZT::EFK::COMP::Manager mgr{iface, comp};
    bool ok = false;
};

// A host call on another thread that holds the instance's state until released.
class HeldState {
public:
    explicit HeldState(ZT::AB::InterfaceVSTHeadless& iface)
        : m_thread([this, &iface] {
              const ZT::AB::InterfaceVSTHeadless::StateLock state(&iface);
              m_held.release();
              m_release.acquire();
          })
    {
        m_held.acquire();
    }
    ~HeldState() { release(); }
    void release()
    {
        if (!m_thread.joinable())
            return;
        m_release.release();
        m_thread.join();
    }

private:
    std::binary_semaphore m_held{0};
    std::binary_semaphore m_release{0};
    std::thread m_thread;
};

class MainFormStateTest : public MainFormTest {
protected:
    std::unique_ptr<MainFormBase> makeForm() override { return std::make_unique<MainFormBase>(vst.mgr); }
    ZT::EFK::DB::PresetManager& vstPresets() { return *vst.mgr.getPresetManager(); }
    void saveAs(const std::string& name)
    {
        form->onSaveAsClicked();
        form->setNameEditText(name);
        form->onControlEvent(MainFormBase::kOkID, ZT::TGK::kListenerValue, nullptr);
    }
    VSTViewInstance vst;
};

// The UI thread never waits for a host call: input that comes while one holds the state is
// kept, nothing of it lost, and runs in its order on the first update after the call.
TEST_F(MainFormStateTest, InputWhileAHostCallHoldsTheStateRunsOnTheNextUpdateAfterIt)
{
    ASSERT_TRUE(vst.ok);
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        saveAs(name);
    ASSERT_EQ(vstPresets().getPresetName(), "Gamma");
    form->update();
    ASSERT_EQ(form->getPresetNameLabel()->getText(), "Gamma");
    ASSERT_EQ(form->getKeptPresetWorkCount(), 0u);

    HeldState held(vst.iface);
    form->onControlEvent(MainFormBase::kPrevID, ZT::TGK::kListenerValue, nullptr);
    form->onControlEvent(MainFormBase::kPrevID, ZT::TGK::kListenerValue, nullptr);
    form->getABSwitch()->setValue(1);
    form->onControlEvent(MainFormBase::kABSwitchID, ZT::TGK::kListenerValue, nullptr);
    form->update();
    EXPECT_EQ(form->getKeptPresetWorkCount(), 3u);
    held.release();
    EXPECT_EQ(vstPresets().getPresetName(), "Gamma");
    EXPECT_EQ(vstPresets().getSelectedSlot(), 0u);
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "Gamma");

    form->update();
    EXPECT_EQ(form->getKeptPresetWorkCount(), 0u);
    EXPECT_EQ(vstPresets().getSelectedSlot(), 1u);
    EXPECT_EQ(vstPresets().getPresetName(), "Alpha");
    EXPECT_EQ(form->getPresetNameLabel()->getText(), "Alpha");
    EXPECT_EQ(form->getABSwitch()->getValue(), 1u);
}

TEST(PresetNameCut, CutsByWholeCharactersAgainstAnyMeasure)
{
    // One unit per byte: "..." is 3 wide.
    auto bytes = [](const std::string& s) { return int(s.size()); };
    struct Case {
        std::string text;
        int available;
        std::string shown;
    };
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, "ab..."},
        {"abcdef", 2, "..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9..."},  // an odd byte count would split an é
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutToWidth(c.text, c.available, bytes), c.shown) << c.text << " in " << c.available;
}

}  // namespace
}  // namespace ZT::EFK::GUI::TEST
