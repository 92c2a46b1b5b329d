// The form resource ("FRM "): background, size, resizing rule, hint text and the control
// entries, each naming its class and carrying the control's records.
#include <memory>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "ResourceManager_TGK.h"

namespace ZT::TGK {

// Reloads the form in place: the old controls and the background reference go first, then read()
// fills the members and init() derives the rest. Without a resource manager or a matching resource
// the result is false, with the old controls already gone and the id left at kNoID. The result of
// read() is not looked at, so a record that breaks off part way still gives true.
bool Form::create(uint32_t formId)
{
    m_iID = kNoID;
    removeAllControls();
    deInit();
    if (m_pResourceManager == nullptr)
        return false;
    std::unique_ptr<GP::Stream> stream = m_pResourceManager->getResource(formId, ResourceManager::getFormResourceType());
    if (!stream)
        return false;
    // readControl() maps control ids through m_iID, so the id has to be in place before read()
    // runs.
    m_iID = formId;
    try {
        read(*stream);
    } catch (const GP::Assertion::exception&) {
        // A record newer than this reader: what was read before it stays.
    }
    stream.reset();
    // deInit() cleared m_bInitialized, so controls taken from the record get their onInit() here,
    // once they are all in the list.
    init();
    return true;
}

// The version decides what precedes the controls: 1 holds just a picture id, from 2 on the
// background reads its own record, 3 adds the size, 5 the resizing rule, 6 the hint text. Loading
// a version 4 record, for example, leaves the resizing rule and hint text as they were.
bool Form::read(GP::Stream& stream)
{
    uint32_t version = stream.readU32();
    if (version > kRecordVersion) {
        ZT_FAIL("Invalid Form resource version!");
        version = kRecordVersion;
    }
    if (version == 1) {
        const uint32_t pictureId = stream.readU32();
        if (m_background.getDrawMode() != DETAIL::PanelItem::ePicture) {
            m_background.setDrawMode(DETAIL::PanelItem::ePicture);
            init();
            invalidate(0);
        }
        if (pictureId != m_background.getPictureRef().getID()) {
            m_background.getPictureRef().release(getPictureManager());
            m_background.getPictureRef().assignID(pictureId);
        }
        if (PictureManager* pictures = getPictureManager(); pictures && m_background.getPicture() == nullptr) {
            m_background.getPictureRef().acquire(pictures);
            init();
            invalidate(0);
        }
    } else {
        m_background.getPictureRef().release(getPictureManager());
        if (!m_background.read(stream))
            return false;
        if (version >= 3) {
            m_visibleSize.x = stream.readS32();
            m_visibleSize.y = stream.readS32();
        }
        if (version >= 5) {
            m_bResizable = stream.readU8() != 0;
            if (m_bResizable) {
                m_minimumSize.x = stream.readS32();
                m_minimumSize.y = stream.readS32();
                // For a fixed form init() sets the optimal and minimum sizes instead.
                m_optimalSize = m_visibleSize;
            }
        }
        if (version >= 6)
            m_hintText = stream.readString();
    }
    const int32_t count = stream.readS32();
    removeAllControls();
    // Every entry consumes at least its header, so a count beyond the bytes left ends at the
    // first entry that cannot be read.
    for (int32_t i = 0; i < count; ++i)
        if (!readControl(stream, version < 4))
            return false;
    return DETAIL::isStreamGood(stream);
}

bool Form::readControl(GP::Stream& stream, bool legacy)
{
    // Entries from versions below 4 are refused unread, so such a form loads without controls.
    if (legacy)
        return false;
    stream.readU32();  // entry version
    const uint32_t resourceId = stream.readU32();
    const std::string className = stream.readString();
    const std::string extendedName = stream.readString();
    if (!DETAIL::isStreamGood(stream))
        return false;
    Control* control = nullptr;
    if (!extendedName.empty())
        control = Control::createObject(extendedName.c_str());
    if (control == nullptr)
        control = Control::createObject(className.c_str());
    // An entry does not store its length, so without an object to read its records the entries
    // behind it cannot be reached.
    if (control == nullptr)
        return false;
    // Holds the control until addControl() takes it over; the early returns below and an id of 0
    // delete it.
    std::unique_ptr<Control> owned(control);
    if (!extendedName.empty())
        control->setExtendedClassName(extendedName);
    bool ok;
    try {
        ok = control->read(stream);
    } catch (const GP::Assertion::exception&) {
        // A record newer than this reader knows ends the controls like an unknown class.
        return false;
    }
    if (!ok)
        return false;
    const uint32_t id = m_pResourceManager ? m_pResourceManager->getGeneralControlId(m_iID, resourceId) : resourceId;
    if (id != 0) {
        control->setID(id);
        addControl(owned.release());
    }
    return DETAIL::isStreamGood(stream);
}

bool Form::write(GP::Stream& stream)
{
    stream.writeU32(kRecordVersion);
    m_background.write(stream);
    stream.writeS32(m_visibleSize.x);
    stream.writeS32(m_visibleSize.y);
    stream.writeU8(m_bResizable ? 1 : 0);
    if (m_bResizable) {
        stream.writeS32(m_minimumSize.x);
        stream.writeS32(m_minimumSize.y);
    }
    stream.writeString(m_hintText);
    // The count precedes the entries, so it needs a pass of its own with the same test as the loop
    // below; if the two differed, read() would expect the wrong number of entries. Ids with the
    // top bit set, such as 0x80000001, turn negative in the cast and are left out.
    int32_t count = 0;
    for (const Control* control : m_controls)
        if (int32_t(control->getID()) >= 0)
            ++count;
    stream.writeS32(count);
    for (Control* control : m_controls) {
        if (int32_t(control->getID()) < 0)
            continue;
        stream.writeU32(1);
        stream.writeU32(control->getID());
        stream.writeString(control->getClassName());
        stream.writeString(control->getExtendedClassName());
        if (!DETAIL::isStreamGood(stream) || !control->write(stream))
            return false;
    }
    return DETAIL::isStreamGood(stream);
}

}  // namespace ZT::TGK
