/*
 * Ties a UI toggle to a stored boolean in inverted form, and flips such a boolean from a debug
 * action. The set-up routine yields an empty step, then ShowSetting copies the switch into the
 * toggle and subscribes; from then on OnToggleChanged writes changes back until OnDestroyEx
 * unsubscribes. The debug texts are built on first request and kept in static fields.
 */
#include "Game/Levels/Scene/SavedSwitchToggle.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::Collections::IEnumerator> SavedSwitchToggleSetUp(Ref<SavedSwitchToggle> component)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    component->ShowSetting();
}

Ref<SavedSwitchDebugTexts::TextArray> TextsOf(std::initializer_list<const char*> texts)
{
    Ref<SavedSwitchDebugTexts::TextArray> array = SavedSwitchDebugTexts::TextArray::New(int32_t(texts.size()));
    int32_t i = 0;
    for (const char* text : texts)
        (*array)[i++] = System::String::New(text);
    return array;
}
} // namespace

Ref<Tarnwell::DependencySet> SavedSwitchToggle::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SavedSwitchToggleSetUp>(Ref<SavedSwitchToggle>(this)).GetObject());
}

// The toggle is set before the listener is added, so showing the switch stores nothing.
void SavedSwitchToggle::ShowSetting()
{
    if (toggle.IsNull() || setting.IsNull())
        SR::ThrowNullReference();
    toggle->set_isOn(!setting->Get());
    toggle->onValueChanged->AddRuntimeListener(ChangeListener());
}

void SavedSwitchToggle::OnToggleChanged(bool isOn)
{
    if (setting.IsNull())
        SR::ThrowNullReference();
    // The same inversion as in ShowSetting, so the two cancel out: ticking stores false, and a
    // stored false is shown as ticked.
    setting->Set(!isOn);
}

void SavedSwitchToggle::OnDestroyEx()
{
    // The toggle can be gone before this component is, and then there is no event left to
    // unsubscribe from.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(toggle.Get())))
        toggle->onValueChanged->RemoveRuntimeListener(ChangeListener());
    InjectableBehaviour::OnDestroyEx();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<ME::EventActionT<bool>> SavedSwitchToggle::ChangeListener()
{
    return ME::EventActionT<bool>::Bind<&SavedSwitchToggle::OnToggleChanged>(Ref<SavedSwitchToggle>(this));
}

void SavedSwitchDebugToggle::Toggle()
{
    if (setting.IsNull())
        SR::ThrowNullReference();
    setting->Set(!setting->Get());
    // Read back after the write, so current and the log line tell what the setting now holds.
    current = setting->Get();
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(current ? kSwitchedOn : kSwitchedOff)));
}

Ref<SavedSwitchDebugTexts::TextArray> SavedSwitchDebugTexts::GetHeadings()
{
    if (headings.IsNull())
        headings = TextsOf({"Saved switches"});
    // Callers share this one array, so writing into it changes the texts for all of them.
    return headings;
}

Ref<SavedSwitchDebugTexts::TextArray> SavedSwitchDebugTexts::GetRows()
{
    if (rows.IsNull())
        rows = TextsOf({"Sound", "Music", "Hints"});
    return rows;
}

} // namespace Game
