/*
 * Builds and runs the editor's main form: a header with preset, A/B and menu controls, a save-as
 * entry laid over it, and the component's view below. Control events arrive in onControlEvent(),
 * which calls the matching click handler. Preset changes go through changePresets(), which runs
 * them at once when the state lock is free and otherwise keeps them for update(). update() also
 * copies the preset state into m_shownPreset and m_iShownSlot, which the menus fall back on when
 * the lock is taken. The header resources must outlive the containers that use them.
 */
#include "MainFormBase_EFK.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "ButtonMenuControl2_TGK.h"
#include "ComponentContainerControl_EFK.h"
#include "ComponentUI_EFK.h"
#include "Component_EFK.h"
#include "EasyPopupMenuControl_TGK.h"
#include "External_UIA.h"
#include "FileDialog_UIA.h"
#include "FileTypeManager_GP.h"
#include "FontManager_TGK.h"
#include "Font_TGK.h"
#include "FormManager_TGK.h"
#include "Init_EFK.h"
#include "InterfaceBase_AB.h"
#include "Keys_UIA.h"
#include "LabelControl_TGK.h"
#include "Manager_EFK.h"
#include "MenuEntry_TGK.h"
#include "Message_GP.h"
#include "PopupMenu_TGK.h"
#include "PresetDatabase_EFK.h"
#include "PresetManager_EFK.h"
#include "PresetNameCut_EFK.h"
#include "Registry2Key_GP.h"
#include "StandardMenuControl_TGK.h"
#include "SwitchControl_TGK.h"
#include "TextEditControl_TGK.h"
#include "UsageDataTracking_EFK.h"
#include "WindowBase_UIA.h"

namespace ZT::EFK::GUI {

namespace fs = std::filesystem;

namespace {

constexpr int kHeaderFontHeight = 11;
// Colours carry the alpha value in the top byte; 0xFF is opaque.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGrey = 0xFFB0B0B0u;
// Measured from the form's right edge to the button's left edge, so the button's own width lies
// within it.
constexpr int kAboutRightInset = 31;
constexpr int kLabelTextBorderLeft = 24;
constexpr int kSaveAsLeft = 40;
constexpr int kSaveAsTop = 30;
constexpr uint32_t kSaveAsLayer = 6;
// The view without its 2-pixel border on the left, right and bottom.
constexpr int kHVXBorder = 2;
// Taken off the view's width and height to get the smallest size passed to setResizable().
constexpr int kMinimumSizeMargin = 40;
// Proposed in the save-as entry when the current preset has no name.
constexpr const char* kDefaultPresetName = "NewPreset";

// Gives the low 17 bits of the key code when the control event wraps the wanted platform event,
// and all ones otherwise. A masked key is at most 0x1FFFF, so all ones never equals one and
// callers can compare without a separate check.
uint32_t maskedKeyOf(const ZT::TGK::ControlEventData* data, uint32_t platformEvent)
{
    if (data == nullptr || data->event != platformEvent || data->data == nullptr)
        return 0xFFFFFFFFu;
    return static_cast<const ZT::UIA::KeyEventData*>(data->data)->key & 0x1FFFFu;
}

// Message texts are put together piecewise (the compiler's overlap check misreads chained +).
std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts)
        out.append(part);
    return out;
}

// The folder lies inside the user preset folder (both resolved as far as they exist).
bool isInsideUserFolder(const fs::path& folder)
{
    fs::path user;
    if (!ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresetFolder(user, true))
        return false;
    std::error_code ec;
    // weakly_canonical follows links in the part of the path that exists, so a link inside the
    // preset folder that leads elsewhere is judged by its target. Any error counts as not inside.
    const fs::path realUser = fs::weakly_canonical(user, ec);
    if (ec)
        return false;
    const fs::path realFolder = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    // Compared element by element and not as text: /u/Presets2 starts with the same characters as
    // /u/Presets but does not lie in it. The user folder itself counts as inside.
    auto u = realUser.begin();
    auto f = realFolder.begin();
    for (; u != realUser.end(); ++u, ++f) {
        // A trailing slash gives the path an empty last element, which names no folder and is not
        // compared.
        if (u->empty())
            continue;
        if (f == realFolder.end() || *f != *u)
            return false;
    }
    return true;
}

// Why nothing can be written into the folder, as the system words it; empty when a file can be
// made and written there after all. A byte is written: a full disk still makes empty files.
std::string writeProblemOf(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return "the folder does not exist";
    const fs::path probe = folder / ".preset-write-probe";
    // The x flag makes the open fail when the file exists, so nothing already there is
    // overwritten; e keeps the handle from child processes.
    std::FILE* f = std::fopen(probe.c_str(), "wxe");
    // EEXIST says nothing about whether the folder can be written, so it is reported as no problem
    // found. Other errors are the answer.
    if (f == nullptr)
        return errno == EEXIST ? std::string() : std::string(std::strerror(errno));
    // Successful calls do not reset errno, so it is cleared to keep an old error from being taken
    // for this one.
    errno = 0;
    // fputc only fills the stream's buffer. The flush hands the byte to the system, and that is
    // where a full disk shows.
    const bool written = std::fputc('x', f) != EOF && std::fflush(f) == 0;
    // Taken at once, because fclose and remove may change errno.
    const int error = errno;
    std::fclose(f);
    fs::remove(probe, ec);
    return written || error == 0 ? std::string() : std::string(std::strerror(error));
}

// Names that cannot become a preset file name: nothing is written for them. `tooLong` tells a
// name refused for its length alone.
bool isAcceptableName(const std::string& name, bool& tooLong)
{
    using ZT::EFK::DB::PresetDatabase;
    const bool valid = PresetDatabase::isValidPresetFileName(name, nullptr);
    // Too long alone: its first characters, as many as the limit holds, would do.
    size_t cut = PresetDatabase::kMaxPresetNameBytes;
    // Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx, so the cut does not
    // split a character. If the limit falls on the second byte of a two-byte letter, cut drops by
    // one and the whole letter is left out.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    // Set only when length is the sole fault: the name is over the limit and its shortened form
    // passes the same check. A long name with an illegal character near its start leaves this
    // false.
    tooLong = !valid && name.size() > PresetDatabase::kMaxPresetNameBytes &&
              PresetDatabase::isValidPresetFileName(name.substr(0, cut), nullptr);
    // The character '<' is refused here in addition to whatever the database check refuses.
    return valid && name.find('<') == std::string::npos;
}

// A name as a notice shows it: valid UTF-8, and a name too long to read cut after 60 characters.
std::string shownName(const std::string& name)
{
    constexpr size_t kShownCharacters = 60;
    // Cleaned first, so the loop below can rely on each character being a lead byte followed by
    // its continuation bytes.
    const std::string text = sanitizeUtf8(name);
    size_t at = 0;
    // Counts characters, not bytes: each round takes one lead byte and the continuation bytes
    // after it. A name of 60 letters is shown whole; one of 61 becomes its first 60 and "...".
    for (size_t n = 0; at < text.size() && n < kShownCharacters; ++n) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return at < text.size() ? text.substr(0, at) + "..." : text;
}

// The name of the stored preset whose file is `path`, as the user preset list shows it; the
// file's stem when the list does not hold it yet; empty when no file is there.
std::string storedPresetNameAt(const fs::path& path)
{
    ZT::EFK::DB::PresetDatabase& db = ZT::EFK::DB::PresetDatabase::getDatabase();
    {
        // The lock covers the walk through the list and the copy of the name, which is made before
        // the lock is released on return.
        std::lock_guard<std::recursive_mutex> lock(db.getMutex());
        // Both paths are put into normal form by text alone, so a/./b matches a/b; links are not
        // resolved.
        for (const ZT::EFK::DB::Preset& preset : db.getUserPresets())
            if (preset.path.lexically_normal() == path.lexically_normal())
                return preset.name;
    }
    std::error_code ec;
    // symlink_status does not follow a link, so a link whose target is gone still counts as a file
    // in the way, and the question about replacing it is asked.
    return fs::exists(fs::symlink_status(path, ec)) ? path.stem().string() : std::string();
}

// Any nonzero value means on. The fallback covers a domain that cannot be opened as well as a
// missing value, so a failed read keeps the mode the caller already has.
bool readTouchScreenPreference(bool fallback)
{
    ZT::GP::Registry2::tKey key;
    key.createData();
    int value = 0;
    if (key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain,
                 ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eUser) &&
        key.getValueSint32(MainFormBase::kTouchScreenModeKey, value))
        return value != 0;
    return fallback;
}

void writeTouchScreenPreference(bool on)
{
    ZT::GP::Registry2::tKey key;
    key.createData();
    // When the key cannot be opened nothing is stored and the caller is not told; it goes on with
    // the mode it holds in memory.
    if (key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain,
                 ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eWrite | ZT::GP::Registry2::tKey::eCreate |
                     ZT::GP::Registry2::tKey::eUser))
        key.setValueBool(MainFormBase::kTouchScreenModeKey, on);
}

// The entry a menu event addresses; null when the path leaves the menu.
ZT::TGK::DETAIL::MenuEntry* entryAt(const ZT::TGK::EasyPopupMenuControl& menu, const std::list<int>& path)
{
    // A path that does not fit the menu makes getMenuEntry throw; turning that into null leaves
    // callers one thing to check. Other exceptions pass through.
    try {
        return menu.getMenuEntry(path);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

// Shifts a control sideways and keeps its width. Null is accepted because header controls are
// looked up by id and may be missing from the form.
void moveBy(ZT::TGK::Control* control, int dx)
{
    if (control == nullptr)
        return;
    GP::Rect r = control->getPosition();
    r.left += dx;
    r.right += dx;
    control->setPosition(r);
}

}  // namespace

// Keeps a reference to the manager and pointers to its component and interface, so the manager
// must outlive the form. No controls are made here; init() builds them.
MainFormBase::MainFormBase(ZT::EFK::COMP::Manager& manager)
    : m_manager(manager), m_pComponent(&manager.getComponent()),
      m_pStateInterface(&manager.getInterface())
{
    setID(kFormID);
    setInstrument(manager.getInterface().getInstrument());
    ZT::GP::Registry2::tKey key;
    key.createData();
    // Without a readable stored value, m_bTouchScreenMode keeps its initial value.
    if (key.open(ZT::EFK::COMP::Component::kFrameworkPreferenceDomain, ZT::GP::Registry2::tKey::eRead | ZT::GP::Registry2::tKey::eUser)) {
        int value = 0;
        if (key.getValueSint32(kTouchScreenModeKey, value))
            m_bTouchScreenMode = value != 0;
    }
}

MainFormBase::~MainFormBase()
{
    // The popups belong to the menu buttons in the header form, so they are closed while those
    // buttons still exist.
    closePopupMenus();
    // Null when the header was never built. The list is empty then, because initOstraFont() adds
    // no reference without a font manager.
    ZT::TGK::FontManager* fonts = m_pHeaderResources ? m_pHeaderResources->getFontManager() : nullptr;
    for (FontRef* ref : m_fontRefs) {
        // A reference that never got its font has nothing to give back and is just deleted.
        if (ref->get() != nullptr)
            ref->release(fonts);
        delete ref;
    }
    m_fontRefs.clear();
    // The component must forget the view before the container that owns the view is destroyed.
    if (m_pComponent != nullptr)
        m_pComponent->setView(nullptr);
    // The containers own the header, the save-as form and the view; they release what they
    // hold through the header resources, which therefore go last.
    removeAllControls();
    // These pointed into the header form, which has just gone with its container.
    m_pPluginMenu = nullptr;
    m_pPresetMenu = nullptr;
    if (m_pHeaderResources)
        m_pHeaderResources->deInit();
}

// Can be null; callers check before using it.
ZT::EFK::DB::PresetManager* MainFormBase::getPresetManager() const
{
    return m_manager.getPresetManager();
}

// Here the answer is known before ask() returns, so onAnswer runs inside the work that asked.
// changePresets() allows for this by running nested work directly.
void MainFormBase::ask(const Question& question, Answer onAnswer)
{
    const ZT::GP::Message::eButton answer = ZT::GP::Message::show(question.text, question.type, question.defaultButton,
                                                                   question.icon, question.title);
    if (onAnswer)
        onAnswer(answer);
}

void MainFormBase::inform(const std::string& text, std::function<void()> then)
{
    // A notice is a question whose answer is ignored. An empty `then` is allowed and means that
    // nothing follows.
    ask(Question{text}, [then = std::move(then)](ZT::GP::Message::eButton) {
        if (then)
            then();
    });
}

void MainFormBase::runPresetWork(const std::function<void()>& work)
{
    // A notice of this work (a listed preset whose file has gone) shows in this editor's box.
    const ZT::GP::Message::ScopedTarget notices(&m_manager.getNotices());
    m_bInPresetWork = true;
    // Clears the flag also when the work throws. Left set, it would make changePresets() run later
    // work without taking the lock, and runKeptPresetWork() would return early each time.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_bInPresetWork};
    work();
}

void MainFormBase::changePresets(std::function<void()> work)
{
    // Work started by other work (a question answered at once) runs now, under the same hold.
    if (m_bInPresetWork) {
        work();
        return;
    }
    // While older work is waiting, new work joins the queue even if the lock is free now, so
    // changes are carried out in the order they were asked for.
    if (m_keptPresetWork.empty()) {
        // Only tried, so the main thread does not wait for a host call that holds the state. Once
        // taken, the lock stays held until the work has returned.
        const ZT::AB::InterfaceBase::StateLock state(m_pStateInterface, std::try_to_lock);
        if (state.isHeld()) {
            runPresetWork(work);
            return;
        }
    }
    // Kept work runs from a later update(), so it must hold copies of whatever may change until
    // then, such as the entered name or the chosen preset.
    m_keptPresetWork.push_back(std::move(work));
}

void MainFormBase::runKeptPresetWork()
{
    // Not entered from inside running work, which already has the lock and would otherwise start
    // the queue in the middle of its own steps.
    if (m_keptPresetWork.empty() || m_bInPresetWork)
        return;
    // One lock covers the whole queue. If it is not free, everything stays queued in order for the
    // next update().
    const ZT::AB::InterfaceBase::StateLock state(m_pStateInterface, std::try_to_lock);
    if (!state.isHeld())
        return;
    while (!m_keptPresetWork.empty()) {
        // Taken off the queue before it runs, so work that throws is not run again at the next
        // update().
        const std::function<void()> work = std::move(m_keptPresetWork.front());
        m_keptPresetWork.pop_front();
        runPresetWork(work);
    }
}

void MainFormBase::notifyProgramChanged() const
{
    m_manager.getInterface().onProgramChange();
    m_manager.getInterface().onProgramNameChange(-1);
}

void MainFormBase::init()
{
    // Asked before the base class runs, because its init() may change the answer.
    const bool first = !isInitialized();
    ZT::AB::ParameterLinkForm::init();
    // The header and the view are built once; a repeated init() just lays out the header again.
    // The header comes first because the view is placed below it and needs its height.
    if (first) {
        initHeader();
        initComponentView();
    }
    layoutHeader();
}

void MainFormBase::listenTo(ZT::TGK::Form* form, uint32_t controlId)
{
    // A missing form or control is passed over, so a form that lacks one of the ids still works
    // with the others.
    if (ZT::TGK::Control* control = form != nullptr ? form->getControl(controlId) : nullptr)
        control->addEventListener(this);
}

void MainFormBase::initHeader()
{
    if (!m_pHeaderResources) {
        // The header and the save-as form share this manager, apart from the form's own resources
        // that the component view gets.
        m_pHeaderResources = std::make_unique<ZT::TGK::ResourceManager>();
        m_pHeaderResources->init(kHeaderFormID, kHeaderFormID);
    }
    ZT::TGK::PopupMenu::init(kHeaderFontID, 0xFFDCDCDCu, 0xFFFFFFFFu, 0xFF404040u, 0xFF000000u, false);
    // Selected text (the proposed name in the save-as entry) is white on black: black on black
    // would hide the name the user is about to replace.
    initOstraFont(kHeaderFontID, kHeaderFontHeight, kBlack, kWhite, kBlack);
    // Text, selected text and selection background are all grey here, because this font serves the
    // disabled menu entries.
    initOstraFont(kHeaderGreyFontID, kHeaderFontHeight, kGrey, kGrey, kGrey);

    m_pHeaderForm = new ZT::TGK::Form();
    m_pHeaderForm->setResourceManager(m_pHeaderResources.get());
    m_pHeaderForm->create(kHeaderFormID);
    // Done after create(), since getControl() looks up the controls that belong to the created
    // form.
    for (uint32_t id : {kAboutID, kNextID, kPrevID, kABSwitchID, kPluginMenuID, kPresetMenuID})
        listenTo(m_pHeaderForm, id);
    m_pHeaderContainer = createContainerAndEmbedForm(kHeaderContainerID, m_pHeaderForm);

    // The cast gives null when the control is missing or of another class; later code checks the
    // pointer before use.
    m_pPluginMenu = dynamic_cast<ZT::TGK::ButtonMenuControl2*>(m_pHeaderForm->getControl(kPluginMenuID));
    if (m_pPluginMenu != nullptr) {
        ZT::TGK::ButtonMenuControl2::setDefaultPopupLocation(ZT::TGK::ButtonMenuControl2::eBelow);
        m_pPluginMenu->getMenu().setStandardFontID(kHeaderFontID);
        m_pPluginMenu->getMenu().setDisabledFontID(kHeaderGreyFontID);
        // The entries are made once. At each opening refreshPluginMenu() changes the ones that
        // depend on the current state.
        fillPluginMenu();
    }
    m_pABSwitch = dynamic_cast<ZT::TGK::SwitchControl*>(m_pHeaderForm->getControl(kABSwitchID));

    m_pSaveAsForm = new ZT::TGK::Form();
    m_pSaveAsForm->setResourceManager(m_pHeaderResources.get());
    m_pSaveAsForm->create(kSaveAsFormID);
    m_pSaveAsContainer = new ComponentContainerControl(m_pSaveAsForm);
    m_pSaveAsContainer->setID(kSaveAsContainerID);
    const GP::Point saveAsSize = m_pSaveAsForm->getVisibleSize();
    // The entry is as large as its form, at a fixed place: a form of 200 by 60 covers 40 to 240
    // across and 30 to 90 down.
    m_pSaveAsContainer->setPosition(
        GP::Rect(kSaveAsLeft, kSaveAsTop, kSaveAsLeft + saveAsSize.x, kSaveAsTop + saveAsSize.y));
    m_pSaveAsContainer->setFormLayer(kSaveAsLayer);
    addControl(m_pSaveAsContainer);
    m_pSaveAsForm->invalidate(0);
    m_pSaveAsForm->setOptDataDirty();
    m_pSaveAsContainer->addEventListener(this);
    // Starts closed, with the container hidden and disabled and its buttons off, until
    // onSaveAsClicked() opens it.
    hideSaveNewPresetControl();
    // The form inside stays visible throughout; opening and closing the entry switches the
    // container.
    m_pSaveAsForm->setVisible(true);
    for (uint32_t id : {kNameEditID, kCancelID, kOkID})
        listenTo(m_pSaveAsForm, id);
    m_pNameEdit = m_pSaveAsForm->getControl(kNameEditID);
    // Text dropped or pasted into the entry is cut to what a name can hold before it is shown.
    if (auto* edit = dynamic_cast<ZT::TGK::TextEditControl*>(m_pNameEdit))
        edit->setMaxTextLength(int32_t(ZT::EFK::DB::PresetDatabase::kMaxPresetNameBytes));

    m_pPresetMenu = dynamic_cast<ZT::TGK::ButtonMenuControl2*>(m_pHeaderForm->getControl(kPresetMenuID));
    if (m_pPresetMenu != nullptr) {
        ZT::TGK::ButtonMenuControl2::setDefaultPopupLocation(ZT::TGK::ButtonMenuControl2::eBelow);
        m_pPresetMenu->getMenu().setStandardFontID(kHeaderFontID);
    }
    m_pPresetNameLabel = dynamic_cast<ZT::TGK::LabelControl*>(m_pHeaderForm->getControl(kPresetNameID));
    if (m_pPresetNameLabel != nullptr) {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        // The first text has no modified mark and is not cut to the label's width; a later refresh
        // in update() does both.
        m_pPresetNameLabel->setText(presets != nullptr ? presets->getPresetName() : std::string());
        m_pPresetNameLabel->setHorzAlignment(ZT::TGK::eAlignCentre);
        m_pPresetNameLabel->setTextBorderLeft(kLabelTextBorderLeft);
    }
    m_pAboutButton = m_pHeaderForm->getControl(kAboutID);
    m_pPrevButton = m_pHeaderForm->getControl(kPrevID);
    m_pNextButton = m_pHeaderForm->getControl(kNextID);
    // Slot 1 is B, and any other value shows as A, the same reading that update() uses.
    if (m_pABSwitch != nullptr && getPresetManager() != nullptr)
        m_pABSwitch->setValue(getPresetManager()->getSelectedSlot() == 1 ? 1 : 0);
}

// Wraps the form in a container of the form's own size at the top left corner and adds it to this
// form, which then owns it. The caller moves the container if it belongs elsewhere, as
// initComponentView() does with the view.
ComponentContainerControl* MainFormBase::createContainerAndEmbedForm(uint32_t id, ZT::TGK::Form* form)
{
    auto* container = new ComponentContainerControl(form);
    container->setID(id);
    const GP::Point size = form->getVisibleSize();
    container->setPosition(GP::Rect(0, 0, size.x, size.y));
    addControl(container);
    form->invalidate(0);
    form->setOptDataDirty();
    container->setVisible(true);
    container->setEnable(true);
    container->addEventListener(this);
    form->setVisible(true);
    return container;
}

void MainFormBase::initComponentView()
{
    // When called again, the component lets go of the old view before the container that owns it
    // is removed.
    if (m_pViewContainer != nullptr) {
        if (m_pComponent != nullptr)
            m_pComponent->setView(nullptr);
        removeControl(kViewContainerID);
        m_pViewContainer = nullptr;
    }
    const int headerHeight = m_pHeaderContainer != nullptr
                                 ? m_pHeaderContainer->getPosition().bottom - m_pHeaderContainer->getPosition().top
                                 : 0;
    const int headerWidth = m_pHeaderContainer != nullptr
                                ? m_pHeaderContainer->getPosition().right - m_pHeaderContainer->getPosition().left
                                : 0;
    // Stays 0 by 0 when there is no component or it makes no view; the form is then just the
    // header.
    GP::Point viewSize;
    if (ZT::EFK::COMP::ComponentUI* view = m_pComponent != nullptr ? m_pComponent->createView() : nullptr) {
        view->setResourceManager(getResourceManager());
        view->setMainForm(this);
        m_pComponent->setView(view);
        m_pViewContainer = createContainerAndEmbedForm(kViewContainerID, view);
        GP::Rect r = m_pViewContainer->getPosition();
        // Moves the view below the header at its own height. The bottom is set first because it
        // needs the old top: under a header 40 high, a view 300 high ends up from 40 to 340.
        r.bottom = headerHeight + (r.bottom - r.top);
        r.top = headerHeight;
        m_pViewContainer->setPosition(r);
        viewSize = GP::Point(r.right - r.left, r.bottom - r.top);
    }
    // As wide as the wider of the two and as high as both together: a view of 800 by 500 under a
    // header of 600 by 40 gives 800 by 540.
    const GP::Point size(std::max(viewSize.x, headerWidth), headerHeight + viewSize.y);
    // There may be no window yet; the form itself is resized in either case.
    if (ZT::UIA::WindowBase* window = m_manager.getWindow())
        window->setSize(size, true);
    resize(size);
    // A view of 800 by 500 gives 760 by 460. Without a view the subtraction would give -40, which
    // max() lifts to 0.
    setResizable(true, GP::Point(std::max(0, viewSize.x - kMinimumSizeMargin),
                                 std::max(0, viewSize.y - kMinimumSizeMargin)));
    setOptDataDirty();
}

void MainFormBase::layoutHeader()
{
    // Nothing can be laid out before initHeader() has made the header.
    if (m_pHeaderForm == nullptr || m_pHeaderContainer == nullptr)
        return;
    const int width = getVisibleSize().x;
    const GP::Point headerSize = m_pHeaderForm->getVisibleSize();
    m_pHeaderForm->resize(GP::Point(width, headerSize.y));
    GP::Rect container = m_pHeaderContainer->getPosition();
    container.right = container.left + width;
    m_pHeaderContainer->setPosition(container);
    if (m_pAboutButton != nullptr) {
        GP::Rect r = m_pAboutButton->getPosition();
        const int w = r.right - r.left;
        // The width is kept and the left edge is set from the right: in a form 500 wide the button
        // starts at 469.
        r.left = width - kAboutRightInset;
        r.right = r.left + w;
        m_pAboutButton->setPosition(r);
    }
    if (m_pPresetNameLabel != nullptr) {
        const GP::Rect& label = m_pPresetNameLabel->getPosition();
        // The distance that brings the label's middle to the form's middle. In a form 600 wide
        // with the label from 180 to 380 it is 300 - 280 = 20. It is worked out before anything
        // moves, and the whole group shifts by it, so the spacing between the controls stays as it
        // was.
        const int d = width / 2 - (label.left + label.right) / 2;
        // A second layout at the same width finds the label already centred and moves nothing.
        if (d != 0) {
            moveBy(m_pPrevButton, d);
            moveBy(m_pNextButton, d);
            moveBy(m_pPresetNameLabel, d);
            moveBy(m_pPresetMenu, d);
            moveBy(m_pABSwitch, d);
        }
    }
}

void MainFormBase::update()
{
    ZT::AB::ParameterLinkForm::update();
    // Kept work goes first, so its result shows in the label and the switch during this same
    // update.
    runKeptPresetWork();
    // Read only when no host call is changing the preset state; the next update shows it.
    const ZT::AB::InterfaceBase::StateLock state(m_pStateInterface, std::try_to_lock);
    // Null stands for two cases from here on: no preset manager, or a lock held elsewhere.
    ZT::EFK::DB::PresetManager* presets = state.isHeld() ? getPresetManager() : nullptr;
    if (presets != nullptr) {
        const ZT::EFK::DB::Preset& current = presets->getCurrentPreset();
        // The two flags are compared beside the presets themselves, so that a change of either one
        // is copied too.
        if (current != m_shownPreset || current.none != m_shownPreset.none || current.factory != m_shownPreset.factory)
            m_shownPreset = current;
        m_iShownSlot = presets->getSelectedSlot();
    }
    // The mark follows the component's state, also in a label made after the change (an editor
    // opened again).
    const bool modified = m_pComponent != nullptr && m_pComponent->isModified();
    // The label is rewritten when the manager reports a new name, when a handler has set
    // m_bRefresh, or when the mark shown differs from the component's state. If the lock was not
    // free, all three conditions stay as they are and a later update acts on them.
    if (presets != nullptr && (presets->isNameChanged() || m_bRefresh || modified != m_bMarkShown)) {
        presets->clearNameChanged();
        m_bRefresh = false;
        m_bMarkShown = modified;
        std::string text = modified ? "* " : "";
        text += presets->getPresetName();
        updatePresetNameLabel(text);
    }
    if (m_bSaveAsRequest) {
        // Cleared before the call, so a request made while the entry is being opened is not lost.
        m_bSaveAsRequest = false;
        onSaveAsClicked();
    }
    // Written at each update that has the lock, so the switch follows the slot even when the slot
    // changed without a click or a click's work ran late.
    if (m_pABSwitch != nullptr && presets != nullptr)
        m_pABSwitch->setValue(m_iShownSlot == 1 ? 1 : 0);
}

void MainFormBase::updatePresetNameLabel(const std::string& text)
{
    if (m_pPresetNameLabel == nullptr)
        return;
    const GP::Rect& r = m_pPresetNameLabel->getPosition();
    // The text borders are not usable: a label 200 wide with borders of 24 and 0 leaves 176 for
    // the name.
    const int available =
        (r.right - r.left) - m_pPresetNameLabel->getTextBorderLeft() - m_pPresetNameLabel->getTextBorderRight();
    const ZT::TGK::Font* font = m_pPresetNameLabel->getFont();
    // Measures in the label's own font. It is called only when there is a font; without one the
    // text is just cleaned and not cut.
    auto width = [font](const std::string& s) { return font->getStringWidth(s.c_str(), int(s.size())); };
    const std::string shown = font != nullptr ? cutToWidth(text, available, width) : sanitizeUtf8(text);
    m_pPresetNameLabel->setText(shown);
}

bool MainFormBase::isSaveAsVisible() const
{
    return m_pSaveAsContainer != nullptr && m_pSaveAsContainer->isVisible();
}

bool MainFormBase::onMouseEvent(uint32_t id, ZT::UIA::MouseEventData* data)
{
    if (isInputBlocked()) {
        // Presses and the wheel are the box's: they bring it forward. Moves and releases go on,
        // so that a control holding the mouse from before (the button that opened the box) lets
        // it go.
        const bool press = id == ZT::UIA::kEventMouseButton && data != nullptr &&
                           static_cast<const ZT::UIA::MouseButtonEventData*>(data)->state != ZT::UIA::kMouseUp;
        if (press || id == ZT::UIA::kEventMouseWheel) {
            if (press)
                onBlockedPress();
            return true;
        }
    }
    if (isSaveAsVisible() && data != nullptr) {
        const GP::Rect& r = m_pSaveAsContainer->getPosition();
        // The left and top edges are inside, the right and bottom edges outside: an entry from 40
        // to 240 holds x from 40 to 239. Outside it, moves, releases and the wheel are returned as
        // not handled and do not reach the base class either.
        const bool inside =
            data->point.x >= r.left && data->point.x < r.right && data->point.y >= r.top && data->point.y < r.bottom;
        // A press elsewhere is taken here and does nothing, so that the form manager does not
        // move the keyboard off the entry: an open entry without it would take no keys, and the
        // controls that could give it back are the ones shut while it is open.
        if (!inside)
            return id == ZT::UIA::kEventMouseButton &&
                   static_cast<const ZT::UIA::MouseButtonEventData*>(data)->state != ZT::UIA::kMouseUp;
    }
    return ZT::AB::ParameterLinkForm::onMouseEvent(id, data);
}

bool MainFormBase::onControlEvent(uint32_t controlId, uint32_t eventId, ZT::TGK::ControlEventData* data)
{
    if (controlId == kPresetMenuID || controlId == kPluginMenuID) {
        // For these two ids the data is read as MenuEventData. Other controls send other data, so
        // this cast must stay inside the branch.
        const auto* event = static_cast<const MenuEventData*>(data);
        switch (eventId) {
        case ZT::TGK::kListenerValue:
            if (event == nullptr || event->path == nullptr)
                break;
            // The path was checked above, so both handlers get a path they can follow.
            controlId == kPresetMenuID ? onPresetMenuClicked(*event) : onPluginMenuClicked(*event);
            break;
        case ZT::TGK::ButtonMenuControl2::kEventPopup:
            // Runs as the popup opens, so the contents are current when shown: the preset menu is
            // filled anew, the plug-in menu just has its changing entries updated.
            controlId == kPresetMenuID ? fillPresetMenu() : refreshPluginMenu();
            break;
        case ZT::TGK::ButtonMenuControl2::kEventLevelCreated:
            if (event != nullptr)
                styleMenuLevel(controlId, event->level);
            break;
        default:
            break;
        }
        return true;
    }
    if (eventId == ZT::TGK::kListenerValue) {
        switch (controlId) {
        case kAboutID:
            onAboutClicked();
            break;
        case kNextID:
            onNextPresetClicked();
            break;
        case kPrevID:
            onPrevPresetClicked();
            break;
        case kABSwitchID:
            // The switch's value chooses the slot: nonzero means B, zero or a missing switch means
            // A.
            if (m_pABSwitch != nullptr && m_pABSwitch->getValue() != 0)
                onSelectBClicked();
            else
                onSelectAClicked();
            break;
        case kNameEditID: {
            // Tab ends the entry's editing as Return does, so it commits as Return does: an
            // entry left open would keep showing the name without taking keys.
            const uint32_t key = maskedKeyOf(data, ZT::UIA::kEventKeyDown);
            // A value event that neither key caused saves nothing; maskedKeyOf() then returns
            // something that matches neither.
            if (key == ZT::UIA::kKeyReturn || key == ZT::UIA::kKeyTab)
                onSaveAsFinshed();
            break;
        }
        case kCancelID:
            hideSaveNewPresetControl();
            break;
        case kOkID:
            onSaveAsFinshed();
            break;
        default:
            break;
        }
    } else if (eventId == ZT::TGK::kListenerEditEnd && controlId == kNameEditID) {
        // Only Escape closes the entry here. Editing that ends in another way leaves it open with
        // its text.
        if (maskedKeyOf(data, ZT::UIA::kEventKeyDown) == ZT::UIA::kKeyEscape)
            hideSaveNewPresetControl();
    }
    return true;
}

std::string MainFormBase::getNameEditText() const
{
    // Without a text control the result is empty, which saveAsNamed() answers with the request for
    // a valid name.
    if (const auto* edit = dynamic_cast<const ZT::TGK::TextEditControl*>(m_pNameEdit))
        return edit->getText();
    return std::string();
}

void MainFormBase::setNameEditText(const std::string& text)
{
    if (auto* edit = dynamic_cast<ZT::TGK::TextEditControl*>(m_pNameEdit))
        edit->setText(text);
}

void MainFormBase::onSaveAsClicked()
{
    // Opening the entry reads the current preset's name, so it needs the state lock and may be put
    // off to a later update.
    changePresets([this] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        std::string name = presets != nullptr ? presets->getPresetName() : std::string();
        if (name.empty())
            name = kDefaultPresetName;
        if (m_pSaveAsForm != nullptr) {
            // Takes back the disabling done by hideSaveNewPresetControl().
            for (uint32_t id : {kCancelID, kOkID})
                if (ZT::TGK::Control* button = m_pSaveAsForm->getControl(id))
                    button->setEnable(true);
        }
        if (m_pSaveAsContainer != nullptr) {
            m_pSaveAsContainer->setVisible(true);
            m_pSaveAsContainer->setEnable(true);
        }
        // The text must be in place before resumeNameEntry(), which selects as much of it as it
        // finds.
        setNameEditText(name);
        resumeNameEntry();
    });
}

void MainFormBase::resumeNameEntry()
{
    // This also runs after notices have been answered, and by then the entry may have been closed.
    if (!isSaveAsVisible())
        return;
    if (auto* edit = dynamic_cast<ZT::TGK::TextEditControl*>(m_pNameEdit)) {
        // The keyboard may have gone to another window while the entry stayed open (a click in
        // the host's window): the entry takes it back.
        if (ZT::UIA::WindowBase* window = m_manager.getWindow())
            window->setKeyFocus();
        const GP::Rect& r = edit->getPosition();
        // Editing starts first and then the whole text is selected, so typing replaces the
        // proposed name. For "Mix 1.7" the range is 0 to 7.
        edit->startEditMode(GP::Point(r.left, r.top));
        edit->setSelectedRange(ZT::UIA::TextInputBase::tRange{0, int64_t(edit->getText().size())});
        edit->invalidate(0);
    }
}

void MainFormBase::hideSaveNewPresetControl()
{
    if (m_pSaveAsContainer != nullptr) {
        // Disabled as well as hidden, and so are its buttons below; onSaveAsClicked() enables both
        // again.
        m_pSaveAsContainer->setVisible(false);
        m_pSaveAsContainer->setEnable(false);
    }
    if (m_pSaveAsForm == nullptr)
        return;
    for (uint32_t id : {kCancelID, kOkID}) {
        if (ZT::TGK::Control* button = m_pSaveAsForm->getControl(id)) {
            button->setEnable(false);
            // Put back to the first position, so the button does not carry over its state from the
            // click that closed the entry.
            if (auto* sw = dynamic_cast<ZT::TGK::SwitchControl*>(button))
                sw->setIndex(0);
        }
    }
}

fs::path MainFormBase::saveAsFolder(std::string& problem) const
{
    // An empty result means there is no folder to save in. `problem` is filled only when there is
    // a cause to show; without a preset manager it stays empty and the caller ends quietly.
    ZT::EFK::DB::PresetManager* presets = getPresetManager();
    if (presets == nullptr)
        return fs::path();
    const ZT::EFK::DB::Preset& current = presets->getCurrentPreset();
    // Beside the current user preset only while it lies in the user preset folder: one from a
    // project of another account or a moved folder would refuse every name.
    if (current.factory || current.none || current.path.empty() ||
        !isInsideUserFolder(current.path.parent_path())) {
        fs::path folder;
        if (!ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresetFolder(folder, true)) {
            // What stands in the way: a file in the folder chain, a read-only disk.
            std::error_code ec;
            // Tried here to learn the system's reason, which getUserPresetFolder() does not
            // return.
            fs::create_directories(folder, ec);
            const std::string why = ec ? ec.message() : "it is not a folder";
            problem = concat({"The preset folder \"", sanitizeUtf8(folder.string()), "\" cannot be created: ", why, "."});
            return fs::path();
        }
        return folder;
    }
    // A preset in a subfolder of the user folder gets its new neighbour in that same subfolder.
    return current.path.parent_path();
}

void MainFormBase::onSaveAsFinshed()
{
    // The name as entered now: the entry may change before kept work runs.
    changePresets([this, name = getNameEditText()] { saveAsNamed(name); });
}

void MainFormBase::saveAsNamed(const std::string& name)
{
    ZT::EFK::DB::PresetManager* presets = getPresetManager();
    if (presets == nullptr)
        return;
    // The entry stays open on every failure: the user can try again once the cause is mended.
    const auto resume = [this] { resumeNameEntry(); };
    std::string problem;
    const fs::path folder = saveAsFolder(problem);
    if (folder.empty()) {
        // An empty folder without a problem text means there is no preset manager, and then there
        // is nothing to tell the user.
        if (!problem.empty())
            inform(problem, resume);
        return;
    }
    if (name.empty()) {
        inform("Please enter a valid name!", resume);
        return;
    }
    // The extension comes from the registered preset file type. Without one the name is not
    // accepted below, as the file could not be recognised as a preset.
    const char* extension = ZT::EFK::Lib::getPresetFileType() != nullptr
                                ? ZT::GP::FileTypeManager::getDefaultExtension(ZT::EFK::Lib::getPresetFileType())
                                : nullptr;
    bool tooLong = false;
    // isAcceptableName() must stay first: it fills tooLong, which is read next, and a false term
    // in front of it would skip the call.
    const bool acceptable = isAcceptableName(name, tooLong) && extension != nullptr && isInsideUserFolder(folder);
    if (tooLong) {
        inform(concat({"\"", shownName(name), "\" could not be saved. The name is too long.\nPlease try saving it under "
                       "a shorter name."}),
               resume);
        return;
    }
    // Stays empty for a name that is not accepted; savePresetAs() does not use it then.
    fs::path path;
    if (acceptable) {
        // The file name is the name with its last extension replaced: "Mix 1.7" goes to "Mix 1"'s
        // file. The question names the stored preset that Yes replaces, which is that file's.
        path = folder / fs::u8path(name);
        path.replace_extension(extension);
        // An empty name means that no file is in the way and the save goes ahead without a
        // question.
        const std::string replaced = storedPresetNameAt(path);
        if (!replaced.empty()) {
            // The old file is replaced only on a Yes; anything else keeps it and the entry.
            Question question{concat({"\"", shownName(replaced), "\" already exists. Do you want to replace it?"}),
                              ZT::GP::Message::eYesNo, ZT::GP::Message::eButtonNone,
                              ZT::GP::Message::eIconInformation, "Save Preset"};
            // Everything is captured by value, because an answer may come after this method has
            // returned. The save goes through changePresets() again for the same reason: the lock
            // held now may be gone by then.
            ask(question, [this, name, path, folder](ZT::GP::Message::eButton answer) {
                if (answer == ZT::GP::Message::eButtonYes)
                    changePresets([this, name, path, folder] { savePresetAs(name, path, folder, true); });
                else
                    resumeNameEntry();
            });
            return;
        }
    }
    // A refused name goes on as well, with acceptable false, to get its notice from
    // savePresetAs().
    savePresetAs(name, path, folder, acceptable);
}

void MainFormBase::savePresetAs(const std::string& name, const fs::path& path, const fs::path& folder, bool acceptable)
{
    ZT::EFK::DB::PresetManager* presets = getPresetManager();
    if (presets == nullptr)
        return;
    std::vector<ZT::EFK::DB::Preset> saved;
    // acceptable is checked first, so save() is not called with the empty path of a refused name.
    if (acceptable && presets->save(path.string(), saved, true)) {
        hideSaveNewPresetControl();
        // The file just written is loaded, which makes it the current preset. The host is told
        // only when that load succeeds; the entry is closed either way, since the save itself
        // worked.
        if (!saved.empty() && presets->load(saved.front())) {
            updatePresetNameLabel(presets->getPresetName());
            notifyProgramChanged();
        }
        return;
    }
    const auto resume = [this] { resumeNameEntry(); };
    if (acceptable) {
        // The folder is examined before the name is blamed. Only when a file can be written there,
        // or no cause is found, does the notice below speak of illegal characters.
        const std::string why = writeProblemOf(folder);
        if (!why.empty()) {
            inform(concat({"\"", shownName(name), "\" could not be saved in \"", sanitizeUtf8(folder.string()),
                           "\": ", why, "."}),
                   resume);
            return;
        }
    }
    inform(concat({"\"", shownName(name),
                   "\" could not be saved. The name might contain illegal characters.\nPlease try saving it under a "
                   "different name."}),
           resume);
}

void MainFormBase::onPrevPresetClicked()
{
    changePresets([this] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        // The label is refreshed and the host told only after a step that succeeded; otherwise
        // everything stays as it was.
        if (presets != nullptr && presets->prevPreset()) {
            m_bRefresh = true;
            notifyProgramChanged();
        }
    });
}

void MainFormBase::onNextPresetClicked()
{
    changePresets([this] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        // As for the previous preset: no successful step, no refresh and no word to the host.
        if (presets != nullptr && presets->nextPreset()) {
            m_bRefresh = true;
            notifyProgramChanged();
        }
    });
}

void MainFormBase::onDeleteClicked()
{
    // The name and the preset in the question are read together under the state lock, so they
    // belong to each other.
    changePresets([this] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        if (presets == nullptr)
            return;
        Question question{concat({"Delete ", sanitizeUtf8(presets->getPresetName()), " from disk"}),
                          ZT::GP::Message::eOkCancel, ZT::GP::Message::eButtonNone, ZT::GP::Message::eIconWarning,
                          "Delete Preset"};
        // Only the preset asked about goes: when another one became current meanwhile, nothing does.
        ask(question, [this, asked = presets->getCurrentPreset(),
                       name = presets->getPresetName()](ZT::GP::Message::eButton answer) {
            // Closing the box without OK counts as a refusal.
            if (answer != ZT::GP::Message::eButtonOk)
                return;
            // Goes through changePresets() again, because the answer may come when the lock is no
            // longer held. Answered at once, it runs inside the outer work.
            changePresets([this, asked, name] {
                ZT::EFK::DB::PresetManager* current = getPresetManager();
                if (current == nullptr || !(current->getCurrentPreset() == asked))
                    return;
                std::string why;
                if (current->deleteCurrentPreset(&why)) {
                    m_bRefresh = true;
                    notifyProgramChanged();
                } else {
                    // A full stop is added only where the reason has none: "Disk is read-only"
                    // gets one, while "Disk is read-only." and an empty reason do not.
                    inform(concat({"\"", shownName(name), "\" could not be deleted: ", why,
                                   why.empty() || why.back() == '.' ? "" : "."}));
                }
            });
        });
    });
}

void MainFormBase::onLoadClicked()
{
    std::string path;
    // The dialog runs before changePresets(), so the state lock is not held while the user is
    // choosing a file. Cancelling ends here without a notice.
    if (!askUserForPath(path, std::string(), nullptr, 0))
        return;
    changePresets([this, path] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        // A missing preset manager leads to the same notice as a file that does not load.
        if (presets != nullptr && presets->load(path)) {
            notifyProgramChanged();
            return;
        }
        inform(concat({"Unable to load the File ", sanitizeUtf8(path)}));
    });
}

void MainFormBase::onSaveClicked()
{
    changePresets([this] {
        // The refresh makes update() write the label again with the modified mark as the component
        // then reports it.
        if (ZT::EFK::DB::PresetManager* presets = getPresetManager(); presets != nullptr && presets->save())
            m_bRefresh = true;
    });
}

void MainFormBase::onSelectAClicked()
{
    changePresets([this] {
        if (ZT::EFK::DB::PresetManager* presets = getPresetManager(); presets != nullptr) {
            // The slot's state may be another preset's: the host hears of it as of any load.
            if (presets->selectA())
                notifyProgramChanged();
            // Set even when selectA() returns false, so the label is written again from the
            // manager's state after any click.
            m_bRefresh = true;
        }
    });
}

void MainFormBase::onSelectBClicked()
{
    changePresets([this] {
        if (ZT::EFK::DB::PresetManager* presets = getPresetManager(); presets != nullptr) {
            // The slot's state may be another preset's: the host hears of it as of any load.
            if (presets->selectB())
                notifyProgramChanged();
            // Independent of the result, as for slot A.
            m_bRefresh = true;
        }
    });
}

void MainFormBase::onCopyABBAClicked()
{
    changePresets([this] {
        if (ZT::EFK::DB::PresetManager* presets = getPresetManager())
            presets->copyCurrentPresetToPresetCache();
    });
}

bool MainFormBase::askUserForPath(std::string& path, const std::string& initialPath, ZT::UIA::WindowBase* parent,
                                  uint32_t accessMode)
{
    fs::path initial = fs::u8path(initialPath);
    // With no initial path the dialog starts in the user preset folder. If that folder cannot be
    // had, no dialog opens, and the caller sees the same false as for a cancel.
    if (initialPath.empty() && !ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresetFolder(initial, true))
        return false;
    ZT::UIA::FileDialog dialog;
    dialog.setInitialFileOrDirectory(boost::filesystem::path(initial.string()));
    // Without a file type or group the dialog opens unfiltered.
    if (const ZT::GP::FileTypeDescr* type = ZT::EFK::Lib::getPresetFileType(); type != nullptr && type->getGroup())
        dialog.addTypeFilter(type->getGroup());
    dialog.setCaption("EFK Preset");
    // accessMode is passed on as the dialog's file action; onLoadClicked() passes 0.
    if (!dialog.doModal(ZT::UIA::FileDialog::eFileAction(accessMode), parent))
        return false;
    // The caller's path changes only here, after the user has confirmed.
    path = dialog.getFileName();
    return true;
}

void MainFormBase::fillPluginMenu()
{
    if (m_pPluginMenu == nullptr)
        return;
    ZT::TGK::EasyPopupMenuControl& menu = m_pPluginMenu->getMenu();
    // An empty path addresses the top level of the menu.
    const ZT::TGK::PopupMenuControlBase::Path top;
    // refreshPluginMenu() finds entries by position, separators included: Delete is at 1, Copy at
    // 3, Touchscreen Mode at 8 and the usage sub-menu at 10. Inserting or moving an entry here
    // means changing the index constants as well.
    menu.addEntry(top, "Save as...", std::string(), int32_t(kMenuSaveAs));
    menu.addEntry(top, "Delete", std::string(), int32_t(kMenuDelete));
    menu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    menu.addEntry(top, "Copy A to B", std::string(), int32_t(kMenuCopyAB));
    menu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    menu.addEntry(top, "Show User preset folder", std::string(), int32_t(kMenuShowUserFolder));
    menu.addEntry(top, concat({"Visit ", ZT::EFK::Lib::getProductName(), " on the web"}), std::string(),
                  int32_t(kMenuVisitWeb));
    menu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    m_pPluginMenu->addCheckboxEntry("Touchscreen Mode", m_bTouchScreenMode, uint32_t(-1), kMenuTouchScreen);
    menu.appendEntry(top, new ZT::TGK::DETAIL::SeparatorMenuEntry());
    // The returned path places the next two entries inside the sub-menu. The checkbox must stay
    // first in it, because it is refreshed at index 0.
    const ZT::TGK::PopupMenuControlBase::Path usage = menu.addSubMenu(top, "Usage Data Tracking", -1);
    menu.addCheckboxEntry(usage, "Enabled", ZT::EFK::usage_data_tracking::isEnabled(), kMenuUsageTracking);
    menu.addEntry(usage, "Read more...", std::string(), int32_t(kMenuUsageReadMore));
}

void MainFormBase::refreshPluginMenu()
{
    if (m_pPluginMenu == nullptr)
        return;
    using ZT::TGK::DETAIL::CheckboxMenuEntry;
    using ZT::TGK::DETAIL::CommonMenuEntry;
    const ZT::TGK::EasyPopupMenuControl& menu = m_pPluginMenu->getMenu();
    ZT::EFK::DB::PresetManager* presets = getPresetManager();
    const ZT::AB::InterfaceBase::StateLock state(m_pStateInterface, std::try_to_lock);
    // Without the lock the entries are set from what the last update saw, not from state that a
    // host call may be changing.
    const bool live = presets != nullptr && state.isHeld();
    // A reference into the manager in the live case, so the lock must stay held for as long as
    // `current` is read.
    const ZT::EFK::DB::Preset& current = live ? presets->getCurrentPreset() : m_shownPreset;
    const uint32_t slot = live ? presets->getSelectedSlot() : m_iShownSlot;
    // Only a stored user preset can be deleted: the entry is off for factory presets and when no
    // preset is current.
    if (ZT::TGK::DETAIL::MenuEntry* entry = entryAt(menu, {kDeleteIndex}))
        entry->m_bEnabled = presets != nullptr && !current.none && !current.factory;
    // The text names the direction from the slot in use, while the entry's id stays the same, so
    // one handler serves both directions.
    if (auto* entry = dynamic_cast<CommonMenuEntry*>(entryAt(menu, {kCopyIndex})))
        entry->m_text = presets != nullptr && slot == 1 ? "Copy B to A" : "Copy A to B";
    // Read from the stored preference at each opening, so a change made by another editor shows
    // here too. A failed read keeps the present mode.
    m_bTouchScreenMode = readTouchScreenPreference(m_bTouchScreenMode);
    if (auto* entry = dynamic_cast<CheckboxMenuEntry*>(entryAt(menu, {kTouchScreenIndex})))
        entry->m_bChecked = m_bTouchScreenMode;
    // Usage tracking may have been switched elsewhere since the menu was made.
    if (auto* entry = dynamic_cast<CheckboxMenuEntry*>(entryAt(menu, {kUsageIndex, 0})))
        entry->m_bChecked = ZT::EFK::usage_data_tracking::isEnabled();
    // Applied here as well, since the mode may just have come from the preference and not from a
    // click in this menu.
    setMouseCursorHiding(!m_bTouchScreenMode);
}

void MainFormBase::fillPresetMenu()
{
    if (m_pPresetMenu == nullptr)
        return;
    ZT::EFK::DB::PresetManager* presets = getPresetManager();
    const ZT::EFK::DB::Preset none;
    // Marked as the last update saw it when a host call is changing the state right now.
    const ZT::AB::InterfaceBase::StateLock state(m_pStateInterface, std::try_to_lock);
    // A copy, because findCurrentPresetEntry() works on it below and m_shownPreset should stay as
    // update() left it.
    ZT::EFK::DB::Preset current =
        presets == nullptr ? none : state.isHeld() ? presets->getCurrentPreset() : m_shownPreset;
    // The entry marked is the one the host's program number and the preset steps name.
    if (presets != nullptr && state.isHeld())
        presets->findCurrentPresetEntry(current);
    m_presets.fill(m_pPresetMenu->getMenu(), ZT::EFK::DB::PresetDatabase::getDatabase(), current,
                   ZT::EFK::Lib::getSystemProductName(), ZT::EFK::Lib::getProductName());
}

void MainFormBase::styleMenuLevel(uint32_t menuId, ZT::TGK::Control* control)
{
    // A level of another class, or none at all, is left as it is.
    auto* level = dynamic_cast<ZT::TGK::DETAIL::StandardMenuControl*>(control);
    if (level == nullptr)
        return;
    level->setBackgroundDrawMode(ZT::TGK::DETAIL::PanelItem::eDrawMode(3));
    level->setBackgroundPictureID(kLevelBackgroundID);
    if (menuId == kPluginMenuID && m_pPluginMenu != nullptr)
        m_pPluginMenu->setIndex(1);
    // Foreground and background get the same colour, so each scroll bar shows as one plain strip.
    level->setVertScrollbarBGColor(kScrollBarColour);
    level->setVertScrollbarFGColor(kScrollBarColour);
    level->setHorzScrollbarBGColor(kScrollBarColour);
    level->setHorzScrollbarFGColor(kScrollBarColour);
    level->setPaneBordersAll(kPaneBorder);
    level->setSubMenuPictureID(kSubMenuArrowID,
                               m_pHeaderResources ? m_pHeaderResources->getPictureManager() : nullptr);
    level->m_arrowOffset = GP::Point(6, 5);
}

void MainFormBase::onPluginMenuClicked(const MenuEventData& event)
{
    using ZT::TGK::DETAIL::CheckboxMenuEntry;
    using ZT::TGK::DETAIL::MenuEntry;
    // A missing button, a missing path and a path that leads nowhere all end as null and do
    // nothing.
    MenuEntry* entry =
        m_pPluginMenu != nullptr && event.path != nullptr ? entryAt(m_pPluginMenu->getMenu(), *event.path) : nullptr;
    // The switch below works on integer ids, so entries with another kind of value are not
    // commands.
    if (entry == nullptr || entry->getValueKind() != MenuEntry::eIntValue)
        return;
    switch (entry->getIntValue()) {
    case kMenuSaveAs:
        // The name entry opens on the next update, once the popup has gone.
        requestSaveAs();
        break;
    case kMenuSave:
        onSaveClicked();
        break;
    case kMenuDelete:
        onDeleteClicked();
        break;
    case kMenuCopyAB:
        onCopyABBAClicked();
        break;
    case kMenuShowUserFolder: {
        fs::path folder;
        // When the folder cannot be had, nothing is opened.
        if (ZT::EFK::DB::PresetDatabase::getDatabase().getUserPresetFolder(folder, true)) {
            const std::u8string text = folder.u8string();
            // One argument, without quotes: no shell stands between us and the opener.
            ZT::UIA::External::launchApplication(ZT::UIA::External::kDesktopOpener,
                                                 {std::string(text.begin(), text.end())});
        }
        break;
    }
    case kMenuVisitWeb:
        visitInfoURL();
        break;
    case kMenuTouchScreen: {
        m_bTouchScreenMode = !m_bTouchScreenMode;
        // Stored right away, because refreshPluginMenu() reads the preference at the next opening
        // and would otherwise bring back the old mode.
        writeTouchScreenPreference(m_bTouchScreenMode);
        if (auto* box = dynamic_cast<CheckboxMenuEntry*>(entry))
            box->m_bChecked = m_bTouchScreenMode;
        // Cursor hiding is the opposite of touch screen mode: with the mode on, drags keep the
        // cursor visible.
        setMouseCursorHiding(!m_bTouchScreenMode);
        break;
    }
    case kMenuUsageTracking: {
        // Turned round from the stored setting and not from the checkbox, which may be out of
        // date.
        const bool enabled = !ZT::EFK::usage_data_tracking::isEnabled();
        ZT::EFK::usage_data_tracking::setEnabled(enabled);
        if (auto* box = dynamic_cast<CheckboxMenuEntry*>(entry))
            box->m_bChecked = enabled;
        break;
    }
    case kMenuUsageReadMore:
        ZT::UIA::External::openURL(kUsageArticleURL);
        break;
    default:
        break;
    }
}

void MainFormBase::onPresetMenuClicked(const MenuEventData& event)
{
    if (m_pPresetMenu == nullptr || event.path == nullptr)
        return;
    const ZT::TGK::EasyPopupMenuControl& menu = m_pPresetMenu->getMenu();
    ZT::TGK::DETAIL::MenuEntry* entry = entryAt(menu, *event.path);
    // Entries of other types, such as separators, do not choose a preset.
    if (entry == nullptr || entry->getMenuEntryType() != ZT::TGK::DETAIL::MenuEntry::eCommon)
        return;
    // Null when the entry stands for no preset. The lambda then holds an empty optional and loads
    // nothing.
    const ZT::EFK::DB::Preset* chosen = PresetMenu::presetAt(menu, *event.path);
    // The entry as chosen: the menu may be filled again before kept work runs.
    changePresets([this, preset = chosen != nullptr ? std::optional<ZT::EFK::DB::Preset>(*chosen) : std::nullopt] {
        ZT::EFK::DB::PresetManager* presets = getPresetManager();
        // A preset dropped by a rescan since the menu opened loads nothing.
        if (preset && presets != nullptr && PresetMenu::isListed(ZT::EFK::DB::PresetDatabase::getDatabase(), *preset) &&
            presets->load(*preset))
            m_bRefresh = true;
        notifyProgramChanged();
    });
}

ZT::TGK::EasyPopupMenuControl* MainFormBase::getOpenPopup() const
{
    // Asked of the buttons each time: a popup that closed by itself leaves nothing behind here.
    for (ZT::TGK::ButtonMenuControl2* button : {m_pPluginMenu, m_pPresetMenu})
        if (button != nullptr && button->getMenu().isOpen())
            return &button->getMenu();
    return nullptr;
}

void MainFormBase::closePopupMenus()
{
    // Missing buttons are passed over, so this can also run from the destructor of a form that was
    // never initialised.
    for (ZT::TGK::ButtonMenuControl2* button : {m_pPluginMenu, m_pPresetMenu})
        if (button != nullptr)
            button->getMenu().close();
}

void MainFormBase::setHVXViewVisible(bool visible)
{
    // The header shows exactly when the view is not in this mode.
    if (m_pHeaderContainer != nullptr)
        m_pHeaderContainer->setVisible(!visible);
    if (m_pViewContainer == nullptr)
        return;
    const GP::Point old = getVisibleSize();
    GP::Point size = old;
    GP::Rect r = m_pViewContainer->getPosition();
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (visible) {
        // The view is shifted so that its left border falls outside the form, and the form is made
        // smaller to cut off the right and bottom ones. A view of 804 by 502 goes to -2 to 802
        // across and 0 to 502 down, in a form of 800 by 500.
        r = GP::Rect(-kHVXBorder, 0, -kHVXBorder + w, h);
        m_pViewContainer->setPosition(r);
        if (r.bottom != size.y + kHVXBorder)
            size.y = r.bottom - kHVXBorder;
        size.x = w - 2 * kHVXBorder;
    } else {
        const int top = m_pHeaderContainer != nullptr
                            ? m_pHeaderContainer->getPosition().bottom - m_pHeaderContainer->getPosition().top
                            : 0;
        // Back below the header at full size: under a header 40 high the same view lies from 40 to
        // 542, and the form becomes 804 by 542.
        r = GP::Rect(0, top, w, top + h);
        m_pViewContainer->setPosition(r);
        if (r.bottom != size.y)
            size.y = r.bottom;
        size.x = w;
    }
    // Resized only on a real change, so setting the same mode twice does not lay the form out
    // again.
    if (!(size == old))
        resize(size);
}

void MainFormBase::initOstraFont(uint32_t fontId, int height, uint32_t textColour, uint32_t selectedTextColour,
                                 uint32_t selectionBackground)
{
    ZT::TGK::FontManager* fonts = m_pHeaderResources ? m_pHeaderResources->getFontManager() : nullptr;
    // Returning before a reference is made keeps m_fontRefs empty when there is no font manager to
    // release to.
    if (fontId == 0 || fonts == nullptr)
        return;
    auto* ref = new FontRef();
    ref->assignID(fontId);
    if (ZT::TGK::Font* font = ref->acquire(fonts)) {
        font->setFontResourceID(2, 0);
        font->setFontHeight(height);
        font->setMode(ZT::TGK::Font::eTrueType);
        font->setTextColor(textColour);
        // The text cursor takes the text colour, so it is as visible as the text on the same
        // background.
        font->setCursorColor(textColour);
        font->setSelectedTextColor(selectedTextColour);
        font->setSelectionBGColor(selectionBackground);
    }
    // Kept even when no font was acquired; the destructor releases the font if there is one and
    // deletes the reference.
    m_fontRefs.push_back(ref);
}

}  // namespace ZT::EFK::GUI
