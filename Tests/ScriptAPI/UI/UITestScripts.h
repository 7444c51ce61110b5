#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/Masks/RectClipperRegistry.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <string>
#include <vector>

// The UI suites' own script classes, registered in "UICoreTests.dll". Each records what it is
// asked to do in ui_test::Calls() as "<name>:<what>".
namespace ui_test
{
using Mirel::ScriptRuntime::Ref;

void RegisterUITestScripts(Mirel::ScriptRuntime::AssemblyImage* image);
std::vector<std::string>& Calls();
const char* StageName(MirelEngine::UI::CanvasUpdate stage);

// What an element does in one stage of its rebuild besides recording it.
enum class StageAction : int32_t
{
    None = 0,
    Throw = 1,                   // raises InvalidOperationException
    RegisterOtherForLayout = 2,  // registers `other` for layout and records the result
    RegisterOtherForGraphic = 3, // the same for the graphic queue
    UnregisterOther = 4,         // takes `other` out of both queues
};

// A plain managed element (always valid for update) over a transform it is given.
class TestElement final : public System::Object, public MirelEngine::UI::ICanvasElement
{
    MIREL_CLASS(TestElement, System::Object, "UITests", "TestElement")
    MIREL_IMPLEMENTS(MirelEngine::UI::ICanvasElement)

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    // The stage the action runs in (kEveryStage: all of them), and the element it registers.
    static constexpr int32_t kEveryStage = 99;
    MIREL_FIELD(int32_t, actionStage) = -1;
    MIREL_FIELD(int32_t, action) = int32_t(StageAction::None);
    MIREL_FIELD(Ref<TestElement>, other);
    // Whether its completion notices raise InvalidOperationException.
    MIREL_FIELD(bool, throwOnComplete) = false;

    static Ref<TestElement> Make(const char* name, Ref<MirelEngine::Transform> target = nullptr);

    void Rebuild(MirelEngine::UI::CanvasUpdate executing) override;
    Ref<MirelEngine::Transform> get_transform() override { return target; }
    void LayoutComplete() override;
    void GraphicUpdateComplete() override;
    bool IsDestroyed() override { return false; }
    Ref<System::String> ToString() override { return name; }
};

// An element that is a component, so its destruction takes it out of the pass.
class ComponentElement final : public MirelEngine::UI::UIBehaviour, public MirelEngine::UI::ICanvasElement
{
    MIREL_CLASS(ComponentElement, MirelEngine::UI::UIBehaviour, "UITests", "ComponentElement")
    MIREL_IMPLEMENTS(MirelEngine::UI::ICanvasElement)

    void Rebuild(MirelEngine::UI::CanvasUpdate executing) override;
    Ref<MirelEngine::Transform> get_transform() override { return MirelEngine::Component::get_transform(); }
    void LayoutComplete() override;
    void GraphicUpdateComplete() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
};

// A rect clipper that records each clipping as "clip".
class CountingClipper final : public System::Object, public MirelEngine::UI::IRectClipper
{
    MIREL_CLASS(CountingClipper, System::Object, "UITests", "CountingClipper")
    MIREL_IMPLEMENTS(MirelEngine::UI::IRectClipper)
    void ApplyClipping() override { Calls().push_back("clip"); }
};

// A behaviour to run coroutines on.
class CoroutineHost final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CoroutineHost, MirelEngine::MonoBehaviour, "UITests", "CoroutineHost")
};

// A layout input whose sizes and priority the test sets; records its compute calls as
// "<object name>:ComputeH" / ":ComputeV".
class TestLayoutInput : public MirelEngine::UI::UIBehaviour, public MirelEngine::UI::ILayoutInput
{
    MIREL_CLASS(TestLayoutInput, MirelEngine::UI::UIBehaviour, "UITests", "TestLayoutInput")
    MIREL_IMPLEMENTS(MirelEngine::UI::ILayoutInput)

    MIREL_FIELD(float, minWidth) = -1.0f;
    MIREL_FIELD(float, preferredWidth) = -1.0f;
    MIREL_FIELD(int32_t, priority) = 0;

    void ComputeInputHorizontal() override;
    void ComputeInputVertical() override;
    float get_minWidth() override { return minWidth; }
    float get_preferredWidth() override { return preferredWidth; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return priority; }

protected:
    std::string Name();
};

// A small layout group: an input that drives its children; records ":ApplyH" / ":ApplyV".
class TestLayoutGroup final : public TestLayoutInput, public MirelEngine::UI::IChildLayoutDriver
{
    MIREL_CLASS(TestLayoutGroup, TestLayoutInput, "UITests", "TestLayoutGroup")
    MIREL_IMPLEMENTS(MirelEngine::UI::IChildLayoutDriver)
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
};

// Drives its own rectangle; records ":FitH" / ":FitV".
class TestFitter final : public MirelEngine::UI::UIBehaviour, public MirelEngine::UI::ISelfLayoutDriver
{
    MIREL_CLASS(TestFitter, MirelEngine::UI::UIBehaviour, "UITests", "TestFitter")
    MIREL_IMPLEMENTS(MirelEngine::UI::ISelfLayoutDriver)
    void ApplyLayoutHorizontal() override;
    void ApplyLayoutVertical() override;
};

} // namespace ui_test
