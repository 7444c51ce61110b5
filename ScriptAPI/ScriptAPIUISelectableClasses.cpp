#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Controls/InputFieldContent.h"
#include "ScriptAPI/UI/Controls/Selectable.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIUISelectableClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The interactive controls: the selectable base with its records, then the controls.
    Mirel::ScriptRuntime::RegisterEnum<UI::SelectionState>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::TransitionKind>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::NavigationMode>(image);
    RegisterClass<UI::StateColors>(image);
    RegisterClass<UI::SpriteState>(image);
    RegisterClass<UI::AnimationTriggers>(image);
    RegisterClass<UI::Navigation>(image);
    RegisterClass<UI::Selectable>(image);
    RegisterClass<UI::ClickEvent>(image);
    RegisterClass<UI::Button>(image);
    // The text input field with its modes and events.
    Mirel::ScriptRuntime::RegisterEnum<UI::ContentPreset>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::InputType>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::LineMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::ValidationMode>(image);
    Mirel::ScriptRuntime::RegisterEnum<UI::EditResult>(image);
    RegisterClass<UI::TextEvent>(image);
    RegisterClass<UI::InputField>(image);
}
} // namespace MirelEngine
