/*
 * Implements the recording scripts of the UI suites. The UI system calls them during layout and
 * rebuild passes, and each call appends a line to the shared list behind Calls(), so a test can
 * compare the order of a whole pass. TestElement can also act in the middle of a pass, by raising
 * or by changing the registry's queues.
 */
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"

namespace ui_test
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::UI::CanvasUpdate;
using MirelEngine::UI::CanvasUpdateRegistry;

// The names become part of the recorded entries, so tests compare against these exact spellings. A
// value outside the five stages gives "?".
const char* StageName(CanvasUpdate stage)
{
    switch (stage)
    {
    case CanvasUpdate::Prelayout:
        return "Prelayout";
    case CanvasUpdate::Layout:
        return "Layout";
    case CanvasUpdate::PostLayout:
        return "PostLayout";
    case CanvasUpdate::PreRender:
        return "PreRender";
    case CanvasUpdate::LatePreRender:
        return "LatePreRender";
    }
    return "?";
}

// Builds an element without a game object. The action fields keep their defaults, so it just
// records until a test sets them.
Ref<TestElement> TestElement::Make(const char* name, Ref<MirelEngine::Transform> target)
{
    Ref<TestElement> element = SR::New<TestElement>();
    element->name = System::String::New(name);
    element->target = target;
    return element;
}

void TestElement::Rebuild(CanvasUpdate executing)
{
    const std::string self = name->ToUTF8();
    // Recorded before the action is considered, so the stage shows up even when the action raises.
    Calls().push_back(self + ":" + StageName(executing));
    // The action runs when the stage matches actionStage, or in each stage when that is
    // kEveryStage.
    if (actionStage != int32_t(executing) && actionStage != kEveryStage)
        return;
    switch (StageAction(action))
    {
    case StageAction::None:
        break;
    case StageAction::Throw:
        // Raise leaves by exception, so this case needs no break.
        SR::Raise<System::InvalidOperationException>("%s failed", self.c_str());
    case StageAction::RegisterOtherForLayout:
        // Registers while a rebuild is running and records the registry's answer. An element "a"
        // acting in Layout leaves "a:Layout" and then "a:layout+true" or "a:layout+false".
        Calls().push_back(
            self + ":layout+" +
            (CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Ref<MirelEngine::UI::ICanvasElement>(other))
                 ? "true"
                 : "false"));
        break;
    case StageAction::RegisterOtherForGraphic:
        Calls().push_back(self + ":graphic+" +
                          (CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(
                               Ref<MirelEngine::UI::ICanvasElement>(other))
                               ? "true"
                               : "false"));
        break;
    case StageAction::UnregisterOther:
        // Adds no entry of its own; a test sees the effect in which later calls `other` still
        // receives.
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(Ref<MirelEngine::UI::ICanvasElement>(other));
        break;
    }
}

void TestElement::LayoutComplete()
{
    // The entry comes before the raise, so a failing completion is still visible in the list.
    Calls().push_back(name->ToUTF8() + ":LayoutComplete");
    if (throwOnComplete)
        SR::Raise<System::InvalidOperationException>("%s completion failed", name->ToUTF8().c_str());
}

void TestElement::GraphicUpdateComplete()
{
    Calls().push_back(name->ToUTF8() + ":GraphicUpdateComplete");
    if (throwOnComplete)
        SR::Raise<System::InvalidOperationException>("%s completion failed", name->ToUTF8().c_str());
}

// The prefix is fixed and not the object's name, so entries of two such components cannot be told
// apart.
void ComponentElement::Rebuild(CanvasUpdate executing)
{
    Calls().push_back(std::string("component:") + StageName(executing));
}

void ComponentElement::LayoutComplete()
{
    Calls().push_back("component:LayoutComplete");
}

void ComponentElement::GraphicUpdateComplete()
{
    Calls().push_back("component:GraphicUpdateComplete");
}

// Read from the game object at each call, so entries carry its current name.
std::string TestLayoutInput::Name()
{
    return get_gameObject()->get_name()->ToUTF8();
}

void TestLayoutInput::ComputeInputHorizontal()
{
    Calls().push_back(Name() + ":ComputeH");
}

void TestLayoutInput::ComputeInputVertical()
{
    Calls().push_back(Name() + ":ComputeV");
}

// The compute calls are inherited from TestLayoutInput, so a group named "g" can record both
// "g:ComputeH" and "g:ApplyH".
void TestLayoutGroup::ApplyLayoutHorizontal()
{
    Calls().push_back(Name() + ":ApplyH");
}

void TestLayoutGroup::ApplyLayoutVertical()
{
    Calls().push_back(Name() + ":ApplyV");
}

// "FitH" differs from the group's "ApplyH", so the two can sit on one object and still be told
// apart.
void TestFitter::ApplyLayoutHorizontal()
{
    Calls().push_back(get_gameObject()->get_name()->ToUTF8() + ":FitH");
}

void TestFitter::ApplyLayoutVertical()
{
    Calls().push_back(get_gameObject()->get_name()->ToUTF8() + ":FitV");
}

// UITest::SetUpTestSuite passes this function to the runtime as the registration callback of
// "UICoreTests.dll".
void RegisterUITestScripts(Mirel::ScriptRuntime::AssemblyImage* image)
{
    SR::RegisterClass<TestElement>(image);
    SR::RegisterClass<ComponentElement>(image);
    SR::RegisterClass<CountingClipper>(image);
    SR::RegisterClass<CoroutineHost>(image);
    SR::RegisterClass<TestLayoutInput>(image);
    SR::RegisterClass<TestLayoutGroup>(image);
    SR::RegisterClass<TestFitter>(image);
}
} // namespace ui_test
