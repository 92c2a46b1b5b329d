#pragma once
// A resource test drawing in a form that sits in a test container, on a resource manager over
// the installed tables: the fixture of the list, tree and menu renders. SetUp starts the toolkit
// and adds the resources, then calls installAndOpenForm; TearDown undoes it all.
#include <gtest/gtest.h>

#include "FormTestSupport.h"
#include "Form_TGK.h"
#include "Init_TGK.h"
#include "ResourceManager_TGK.h"
#include "TgkTestSupport.h"

namespace ZT::TGK::TEST {

class ContainedFormTest : public ResourceTest {
protected:
    void installAndOpenForm(unsigned pictureTableId, unsigned fontTableId)
    {
        install();
        ASSERT_TRUE(rm.init(pictureTableId, fontTableId));
        form.setResourceManager(&rm);
        container.resourceManager = &rm;
        container.addForm(&form, true);
        form.init();
    }
    void TearDown() override
    {
        container.removeForm(&form);
        rm.deInit();
        Lib::deInit();
        ResourceTest::TearDown();
    }

    ResourceManager rm;
    TestContainer container;
    Form form;
};

}  // namespace ZT::TGK::TEST
