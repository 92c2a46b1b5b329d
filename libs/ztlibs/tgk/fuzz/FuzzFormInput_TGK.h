#pragma once
// One untrusted input as a form resource record, shared by the fuzz program and by the test
// that replays its corpus. Every registered control class can be named by the input. A record
// that reads must write, read back and write again to the same bytes; the form is then
// initialised (value fields first show their value through the format read), drawn and asked
// for its invalid region. Newer record versions are failed assertions, which throw. Returns
// false when an invariant breaks; memory faults are left to the sanitizers. The toolkit must be
// started (Lib::init) by the caller.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Assertion_GP.h"
#include "Form_TGK.h"
#include "MemoryStream_GP.h"
#include "Picture_UIA.h"
#include "ValueEditControl_TGK.h"

namespace ZT::TGK::FUZZ {

struct FormBufferStream : GP::MemoryStream {
    FormBufferStream(const uint8_t* data, size_t size) : m_bytes(new uint8_t[size == 0 ? 1 : size])
    {
        if (size != 0)
            std::memcpy(m_bytes.get(), data, size);
        m_storage.init(GP::IStorage::eRead, m_bytes.get(), size);
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::unique_ptr<uint8_t[]> m_bytes;
};

struct FormWriteStream : GP::MemoryStream {
    FormWriteStream()
    {
        m_storage.init(GP::IStorage::eReadWrite, size_t(256), size_t(4096));
        setByteOrder(GP::Endian::eLittleEndian);
    }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(getData(), getData() + getDataLength()); }
};

inline bool exerciseFormRecord(const uint8_t* data, size_t size)
{
    Form form;
    bool ok = false;
    try {
        FormBufferStream in(data, size);
        ok = form.read(in);
    } catch (const GP::Assertion::exception&) {
        ok = false;
    }
    if (ok) {
        FormWriteStream first;
        if (!form.write(first))
            return false;
        const std::vector<uint8_t> firstBytes = first.bytes();
        Form again;
        FormBufferStream in(firstBytes.data(), firstBytes.size());
        if (!again.read(in))
            return false;
        FormWriteStream second;
        if (!again.write(second) || second.bytes() != firstBytes)
            return false;
    }
    // Value fields show their value through the format and mode read, as the first setValue would.
    for (Control* control : form.getControls())
        if (auto* field = dynamic_cast<ValueEditControl*>(control))
            field->setValueFormat(field->getValueFormat());
    // Whatever was read is drawn.
    form.init();
    UIA::Picture picture;
    if (!picture.setSize(32, 32, false))
        return false;
    GP::Region region(GP::Rect(0, 0, 32, 32));
    form.onDraw(picture, region);
    GP::Region invalid;
    form.getInvalidRegion(invalid, 0);
    form.deInit();
    return true;
}

}  // namespace ZT::TGK::FUZZ
