#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/UI/EventSystem/EventInterfaces.h"
#include "ScriptAPI/UI/EventSystem/InputModule.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
#include "ScriptAPI/UI/UIBehaviour.h"

#include <functional>
#include <string>
#include <vector>

// The event suites' own script classes, registered in "UIEventTests.dll": one recorder per event
// kind (each takes only its own kind and records "<object>:<Kind>" in ui_test::Calls()), a module
// whose answers the test sets, and a raycaster that hits what the test's hit rule names.
namespace ui_event_test
{
using Mirel::ScriptRuntime::Ref;
namespace ES = MirelEngine::EventSystems;

void RegisterUIEventTestScripts(Mirel::ScriptRuntime::AssemblyImage* image);

// Run after a recorder records (object name, kind); may raise or dispatch again.
std::function<void(const std::string&, const std::string&)>& AfterRecord();
void Record(MirelEngine::Component& component, const char* kind);

#define UI_EVENT_TEST_RECORDER(Kind, Interface, Data)                                                      \
    class On##Kind##Recorder final : public MirelEngine::UI::UIBehaviour, public ES::Interface               \
    {                                                                                                        \
        MIREL_CLASS(On##Kind##Recorder, MirelEngine::UI::UIBehaviour, "UIEventTests", "On" #Kind "Recorder") \
        MIREL_IMPLEMENTS(ES::Interface)                                                                      \
        void On##Kind(Ref<ES::Data>) override { ui_event_test::Record(*this, #Kind); }                     \
        MIREL_METHOD(On##Kind)                                                                               \
    };
MIREL_UI_EVENT_KINDS(UI_EVENT_TEST_RECORDER)
#undef UI_EVENT_TEST_RECORDER

// A module that records "<object>:Process", ":Activate", ":Deactivate".
class TestModule final : public ES::InputModule
{
    MIREL_CLASS(TestModule, ES::InputModule, "UIEventTests", "TestModule")
    MIREL_FIELD(bool, supported) = true;
    MIREL_FIELD(bool, wantsActivation) = true;

    void Process() override { Record(*this, "Process"); }
    bool IsModuleSupported() override { return supported; }
    bool ShouldActivateModule() override { return ES::InputModule::ShouldActivateModule() && wantsActivation; }
    void ActivateModule() override { Record(*this, "Activate"); }
    void DeactivateModule() override { Record(*this, "Deactivate"); }
};

// Appends one hit per object its rule names for the pointer's position, with the keys the test
// set; eventCamera is the camera field.
class TestRaycaster final : public ES::Raycaster
{
    MIREL_CLASS(TestRaycaster, ES::Raycaster, "UIEventTests", "TestRaycaster")
    MIREL_FIELD(Ref<MirelEngine::Camera>, camera);
    MIREL_FIELD(int32_t, sortPriority) = kLowestPriority;

    // Set by the test: the objects under a screen point, first hit first.
    static std::function<Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>>(MirelEngine::Vector2)>& Rule();

    void Raycast(Ref<ES::PointerEventData> eventData, Ref<ResultList> resultAppendList) override;
    Ref<MirelEngine::Camera> get_eventCamera() override { return camera; }
    int32_t get_sortOrderPriority() override { return sortPriority; }
};

} // namespace ui_event_test
