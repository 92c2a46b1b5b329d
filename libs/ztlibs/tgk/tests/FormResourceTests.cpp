// Form resources ("FRM "): forms read from containers made by the test writer, control
// entries, and the written bytes.
#include <gtest/gtest.h>

#include <memory>

#include "Assertion_GP.h"
#include "FormTestSupport.h"
#include "ResourceManager_TGK.h"
#include "SubFormControl_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {
namespace {

// The record is five 32-bit values, 20 bytes in all, with mode second, colour third and the
// picture id last. Callers here leave the picture at 0, because they describe colour backgrounds.
Bytes panelRecord(uint32_t mode, uint32_t colour, uint32_t picture = 0)
{
    return Le().u32(1).u32(mode).u32(colour).u32(1).u32(picture).b;
}

// The rectangle is stored as its four edges, not as origin and size, and the hint follows its own
// length. With an empty hint the record is 33 bytes: 4 + 16 + 1 + 4 + 4 + 4. Layer 3 is also what
// an untouched Generic control writes, as the round-trip test shows.
Bytes controlRecord7(GP::Rect r, uint32_t layer = 3, const std::string& hint = "")
{
    Le le;
    le.u32(7).s32(r.left).s32(r.top).s32(r.right).s32(r.bottom).u8(1).u32(0).u32(layer).u32(uint32_t(hint.size()));
    for (char ch : hint)
        le.u8(uint8_t(ch));
    return le.b;
}

// A 32-bit length comes first and there is no terminator, so "hint" takes eight bytes and an empty
// string takes four zero bytes.
Bytes str(const std::string& s)
{
    Le le;
    le.u32(uint32_t(s.size()));
    for (char ch : s)
        le.u8(uint8_t(ch));
    return le.b;
}

// The control's own records follow the two names directly, with no length in front of them. A
// reader that cannot interpret an entry therefore has no way to find where the next one starts,
// which is why the tests below expect reading to end there.
Bytes entry(uint32_t id, const std::string& cls, const std::string& ext, const Bytes& records)
{
    return Le().u32(1).u32(id).raw(str(cls)).raw(str(ext)).raw(records).b;
}

// Version 6 header: colour background, size, not resizable, hint.
Le form6(int32_t w, int32_t h, int32_t count)
{
    // The count is written as given and is not checked against what follows. The caller appends
    // the entries itself, which lets a test claim more controls than it supplies. The 0 byte for
    // not resizable means that no minimum size comes after it.
    Le le;
    le.u32(6).raw(panelRecord(1, 0xFF203040)).s32(w).s32(h).u8(0).raw(str("form hint")).s32(count);
    return le;
}

// Adds no behaviour of its own, so a dynamic_cast is what tells it from a plain GenericControl.
class DerivedGeneric : public GenericControl {
public:
    // Has the shape that addControlClass expects of a factory: it takes nothing and returns a new
    // control for the caller to own.
    static Control* create() { return new DerivedGeneric(); }
};

class FormResourceTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // A failed fatal assertion in SetUp makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(Lib::init());
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the toolkit first, then the resource fixture
        // beneath it.
        Lib::deInit();
        ResourceTest::TearDown();
    }
    // A form created from resource id in a fresh form with the test's resource manager.
    std::unique_ptr<Form> created(uint32_t id, bool* result = nullptr)
    {
        auto form = std::make_unique<Form>();
        // Set before create, so that the id is looked up in rm; the form is in no container at
        // this point.
        form->setResourceManager(&rm);
        const bool ok = form->create(id);
        if (result)
            *result = ok;
        // The form is returned even when create fails, so that a test can look at the state it was
        // left in.
        return form;
    }
    ResourceManager rm;
};

TEST_F(FormResourceTest, Version2WithCountZeroAndOne)
{
    // The two resources differ in the control count alone. This record version carries no size, so
    // the form is expected to keep its default of 300 by 200.
    add("FRM ", 100, Le().u32(2).raw(panelRecord(1, 0xFF112233)).s32(0).b);
    add("FRM ", 101, Le().u32(2).raw(panelRecord(1, 0xFF112233)).s32(1).b);
    install();
    bool ok = false;
    auto empty = created(100, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(empty->getID(), 100u);
    EXPECT_EQ(empty->getBackground().getColour(), 0xFF112233u);
    EXPECT_EQ(empty->getVisibleSize(), GP::Point(300, 200));
    EXPECT_TRUE(empty->isInitialized());
    Form direct;
    auto stream = rm.getResource(101, "FRM ");
    ASSERT_TRUE(stream);
    // The data ends right after a count of 1, so the first entry cannot be read and read reports
    // false. The test calls read directly because create can succeed after an incomplete read, as
    // later tests show.
    EXPECT_FALSE(direct.read(*stream));
    EXPECT_TRUE(direct.getControls().empty());
}

TEST_F(FormResourceTest, MissingResourceFailsAndLeavesNoID)
{
    install();
    // Starts as true so that the false below has to come from create.
    bool ok = true;
    auto form = created(555, &ok);
    EXPECT_FALSE(ok);
    // The id passed to create must not stick to a form that was not loaded from it.
    EXPECT_EQ(form->getID(), Form::kNoID);
}

TEST_F(FormResourceTest, ControlsAreBuiltByClassNameExtendedNameFirst)
{
    // Registered before create, because the class names are resolved while the entries are read.
    Control::addControlClass("DerivedGeneric", &DerivedGeneric::create);
    // Entry 10 has a registered extended name, so that name wins over "Generic". Entry 11 has an
    // unknown one and falls back to "Generic". Entry 0 must still be consumed in full, or entry 12
    // would be read from the wrong position.
    add("FRM ", 1,
        form6(400, 250, 4)
            .raw(entry(10, "Generic", "DerivedGeneric", controlRecord7(GP::Rect(1, 2, 3, 4))))
            .raw(entry(11, "Generic", "NotRegisteredEFK", controlRecord7(GP::Rect(5, 6, 7, 8), 5, "tip")))
            .raw(entry(0, "Generic", "", controlRecord7(GP::Rect(0, 0, 9, 9))))
            .raw(entry(12, "Generic", "", controlRecord7(GP::Rect(0, 0, 9, 9))))
            .b);
    install();
    auto form = created(1);
    EXPECT_EQ(form->getVisibleSize(), GP::Point(400, 250));
    EXPECT_EQ(form->getHintText(), "form hint");
    ASSERT_EQ(form->getControls().size(), 3u);  // id 0 is read but not placed
    Control* derived = form->getControl(10);
    ASSERT_NE(derived, nullptr);
    EXPECT_NE(dynamic_cast<DerivedGeneric*>(derived), nullptr);
    // The control reports the name it was created by, not the "Generic" stored in its entry.
    EXPECT_EQ(derived->getClassName(), "DerivedGeneric");
    EXPECT_EQ(derived->getExtendedClassName(), "DerivedGeneric");
    Control* plain = form->getControl(11);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<DerivedGeneric*>(plain), nullptr);
    EXPECT_EQ(plain->getClassName(), "Generic");
    // An extended name that could not be resolved is still kept on the control.
    EXPECT_EQ(plain->getExtendedClassName(), "NotRegisteredEFK");
    EXPECT_EQ(plain->getHintText(), "tip");
    EXPECT_EQ(plain->getFormLayer(), 5u);
    EXPECT_NE(form->getControl(12), nullptr);  // the entry after id 0 is read too
    EXPECT_EQ(derived->getForm(), form.get());
}

TEST_F(FormResourceTest, UnknownClassEndsReadingButCreateSucceeds)
{
    // The second of three entries names a class that does not exist. The third is well formed but
    // is not reached, since the length of the unknown control's records is not stored.
    add("FRM ", 1,
        form6(300, 200, 3)
            .raw(entry(1, "Generic", "", controlRecord7(GP::Rect(1, 1, 2, 2))))
            .raw(entry(2, "NoSuchClass", "", controlRecord7(GP::Rect(1, 1, 2, 2))))
            .raw(entry(3, "Generic", "", controlRecord7(GP::Rect(1, 1, 2, 2))))
            .b);
    install();
    bool ok = false;
    auto form = created(1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(form->getControls().size(), 1u);
    EXPECT_NE(form->getControl(1), nullptr);
    EXPECT_TRUE(form->isInitialized());
}

TEST_F(FormResourceTest, NewerControlRecordEndsReadingLikeAnUnknownClass)
{
    // The second control record starts with 8, one above the 7 used elsewhere. Its class is known,
    // so it is the control's own reading that fails, and the first control is kept.
    add("FRM ", 1,
        form6(300, 200, 2)
            .raw(entry(1, "Generic", "", controlRecord7(GP::Rect(1, 1, 2, 2))))
            .raw(entry(2, "Generic", "", Le().u32(8).b))
            .b);
    install();
    bool ok = false;
    auto form = created(1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(form->getControls().size(), 1u);
}

TEST_F(FormResourceTest, NewerFormRecordAssertsOnReadAndCreateKeepsWhatItHas)
{
    add("FRM ", 1, Le().u32(7).raw(panelRecord(1, 0xFF000000)).b);
    install();
    Form direct;
    auto stream = rm.getResource(1, "FRM ");
    ASSERT_TRUE(stream);
    // A direct read lets the assertion out to the caller, while create below returns true and
    // leaves the form without controls. A true result from create is therefore no proof that the
    // whole record was read.
    EXPECT_THROW(direct.read(*stream), GP::Assertion::exception);
    bool ok = false;
    auto form = created(1, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(form->getControls().empty());
}

TEST_F(FormResourceTest, HugeControlCountEndsAtTheBytesLeft)
{
    // The count promises 2147483647 controls but the bytes hold one, so the loop has to end when
    // the data does and must keep the control already read.
    add("FRM ", 1, form6(300, 200, 0x7FFFFFFF).raw(entry(1, "Generic", "", controlRecord7(GP::Rect(1, 1, 2, 2)))).b);
    // Here the hint claims 0xFFFFFFF0 bytes and none follow. That is 16 short of 2^32, so a 32-bit
    // sum of position and length could wrap round and look as if it fitted.
    add("FRM ", 2, Le().u32(6).raw(panelRecord(1, 0xFF000000)).s32(10).s32(10).u8(0).u32(0xFFFFFFF0).b);
    install();
    auto form = created(1);
    EXPECT_EQ(form->getControls().size(), 1u);
    auto longHint = created(2);
    EXPECT_TRUE(longHint->getControls().empty());
}

TEST_F(FormResourceTest, Version1SetsAPictureBackground)
{
    add("PM  ", 1, tableRecord(3, {{9, propsRecord(Props{})}}));
    add("FM  ", 1, tableRecord(3, {}));
    add("XTGA", 9, tgaFile(40, 30, [](int, int) { return 0xFF00FF00u; }));
    // A version 1 record has no panel record: the picture id 9 stands directly after the version,
    // followed by a control count of 0.
    add("FRM ", 1, Le().u32(1).u32(9).s32(0).b);
    install();
    // Has to come before the form is created, since the form takes its size from the picture.
    ASSERT_TRUE(rm.init(1, 1));
    {
        // The inner block destroys the form, and with it the picture reference, before rm is shut
        // down.
        auto form = created(1);
        EXPECT_EQ(form->getBackground().getDrawMode(), uint32_t(DETAIL::PanelItem::ePicture));
        EXPECT_EQ(form->getBackground().getPictureRef().getID(), 9u);
        ASSERT_NE(form->getBackground().getPicture(), nullptr);
        EXPECT_EQ(form->getVisibleSize(), GP::Point(40, 30));  // sized to the picture by init
        EXPECT_FALSE(form->isTransparent());
        UIA::Picture target;
        ASSERT_TRUE(target.setSize(40, 30, false));
        // Cleared to 0 first, so the green pixel checked below can only come from the form's
        // painting.
        target.clear(0);
        form->onDraw(target, GP::Region(GP::Rect(0, 0, 40, 30)));
        EXPECT_EQ(target.getPixelUC(20, 15), 0xFF00FF00u);
    }
    rm.deInit();
}

TEST_F(FormResourceTest, WriteThenReadThenWriteGivesIdenticalBytes)
{
    Form form;
    form.setHintText("hint");
    form.setResizable(true, GP::Point(120, 80));
    form.resize(GP::Point(320, 240));
    form.getBackground().setColour(0xFF010203);
    std::unique_ptr<Control> a(Control::createObject("Generic"));
    a->setPosition(GP::Rect(1, 2, 30, 40));
    a->setHintText("a");
    a->setID(5);
    // The form takes ownership, hence release.
    form.addControl(a.release());
    std::unique_ptr<Control> hiddenId(Control::createObject("Generic"));
    // An id with the top bit set keeps a control out of the written record: three controls are
    // added, but the expected count is 2.
    hiddenId->setID(0x80000001);
    form.addControl(hiddenId.release());
    std::unique_ptr<Control> sub(Control::createObject("SubForm"));
    sub->setID(6);
    sub->setPosition(GP::Rect(10, 10, 110, 60));
    form.addControl(sub.release());

    WriteStream first;
    ASSERT_TRUE(form.write(first));
    // Spelled out by hand, so that matching mistakes in write and read cannot cancel out. The
    // resizable byte is 1 here, so the minimum size 120 by 80 follows it.
    const Bytes expected = Le()
                               .u32(6)
                               .raw(panelRecord(1, 0xFF010203))
                               .s32(320)
                               .s32(240)
                               .u8(1)
                               .s32(120)
                               .s32(80)
                               .raw(str("hint"))
                               .s32(2)
                               .raw(entry(5, "Generic", "", Le().u32(7).s32(1).s32(2).s32(30).s32(40).u8(1).u32(0).u32(3).raw(str("a")).b))
                               .raw(entry(6, "SubForm", "",
                                          Le().u32(7).s32(10).s32(10).s32(110).s32(60).u8(0).u32(0).u32(3).u32(0)
                                              .u32(1).raw(str("")).u32(0).b))
                               .b;
    EXPECT_EQ(first.bytes(), expected);

    Form back;
    ReadStream in(first.bytes());
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.getControls().size(), 2u);
    EXPECT_EQ(back.getControl(5)->getPosition(), GP::Rect(1, 2, 30, 40));
    // Writing the form that was read back shows up a field that read dropped or changed, even
    // where no getter is checked.
    WriteStream second;
    ASSERT_TRUE(back.write(second));
    EXPECT_EQ(second.bytes(), first.bytes());
}

// Sub-forms built from resources.

TEST_F(FormResourceTest, FixedEmbeddedFormSizesItsControl)
{
    // The control is stored as 50 by 30 at (10, 10), and its embedded form 2 is a fixed 200 by
    // 100. The control must take the form's size and keep its origin, which gives the right edge
    // 10 + 200 = 210 and the bottom 10 + 100 = 110.
    add("FRM ", 1,
        Le().u32(6).raw(panelRecord(1, 0xFF000000)).s32(400).s32(300).u8(0).raw(str("")).s32(1)
            .raw(entry(3, "SubForm", "",
                       Le().raw(controlRecord7(GP::Rect(10, 10, 60, 40))).u32(1).raw(str("")).u32(2).b))
            .b);
    add("FRM ", 2, form6(200, 100, 0).b);
    install();
    TestContainer container;
    container.resourceManager = &rm;
    auto form = created(1);
    container.addForm(form.get(), true);
    auto* sub = dynamic_cast<SubFormControl*>(form->getControl(3));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->getEmbeddedFormID(), 2u);
    ASSERT_NE(sub->getEmbeddedForm(), nullptr);
    EXPECT_EQ(sub->getEmbeddedForm()->getID(), 2u);
    EXPECT_EQ(sub->getPosition(), GP::Rect(10, 10, 210, 110));
    // The embedded form lives in the control's own container, not in the test's.
    EXPECT_EQ(sub->getEmbeddedForm()->getFormContainer(), &sub->getContainer());
    // The container holds a plain pointer, so the form is taken out before its unique_ptr deletes
    // it.
    container.removeForm(form.get());
}

TEST_F(FormResourceTest, SubFormRecordVersions)
{
    // The two versions lie on either side of the 1 that is written: the older one is refused with
    // false, the newer one asserts.
    struct Case {
        uint32_t version;
        bool asserts;
    } cases[] = {{0, false}, {2, true}};
    for (const Case& c : cases) {
        SubFormControl sub;
        ReadStream in(Le().raw(controlRecord7(GP::Rect(0, 0, 5, 5))).u32(c.version).raw(str("")).u32(0).b);
        if (c.asserts) {
            EXPECT_THROW(sub.read(in), GP::Assertion::exception);
        } else {
            EXPECT_FALSE(sub.read(in));
        }
    }
}

}  // namespace
}  // namespace ZT::TGK::TEST
