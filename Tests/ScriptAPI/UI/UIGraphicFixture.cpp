#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "ScriptAPI/UI/StencilMaterial.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

namespace ui_graphic_test
{
namespace SR = Mirel::ScriptRuntime;

void UIGraphicTest::SetUpTestSuite()
{
    UITest::SetUpTestSuite();
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("UIGraphicTests.dll", &RegisterUIGraphicTestScripts);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "UIGraphicTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
}

void UIGraphicTest::SetUp()
{
    SetGfxDevice(&m_Device);
    UITest::SetUp();
    // Whatever an earlier test left queued goes now, before this test's objects exist.
    Pass();
}

void UIGraphicTest::TearDown()
{
    MirelEngine::UI::StencilMaterial::ClearAll();
    UITest::TearDown();
    Pass();
    SetGfxDevice(nullptr);
}

Ref<MirelEngine::Canvas> UIGraphicTest::MakeCanvas(const char* name)
{
    Ref<MirelEngine::RectTransform> rect = MakeRect(name);
    return SR::RefCast<MirelEngine::Canvas>(
        rect->get_gameObject()->AddComponent(SR::TypeOf<MirelEngine::Canvas>()));
}

} // namespace ui_graphic_test
