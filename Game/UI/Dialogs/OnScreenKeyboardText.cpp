/*
 * Carries text between an observable value and an input field in both directions. A changed value
 * reaches KeyboardTextSource, which notifies its dependants, and OnScreenKeyboardText answers by
 * copying the text into its field. Typing goes the other way through OnInputChanged, with the
 * updating flag raised around the write.
 */
#include "Game/UI/Dialogs/OnScreenKeyboardText.h"

#include "ScriptAPI/UI/EventSystem/EventSystem.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

// --- Text source ---

KeyboardTextSource::KeyboardTextSource() : InjectableBehaviour(), text(SR::New<Tarnwell::ObservableValue>()) {}

Ref<System::String> KeyboardTextSource::GetText()
{
    return SR::RefCast<System::String>(text->get_Value());
}

void KeyboardTextSource::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // The handler is made once and kept, so that the later Unsubscribe is given the same one that
    // was subscribed.
    if (onTextChanged.IsNull())
        onTextChanged = Tarnwell::SourceChangedHandler::Bind<&KeyboardTextSource::OnTextChanged>(
            Ref<KeyboardTextSource>(this));
    // Removing it first keeps a repeated enable from leaving two subscriptions, which would notify
    // the dependants twice for one change.
    text->Unsubscribe(onTextChanged);
    text->Subscribe(onTextChanged);
}

void KeyboardTextSource::OnDisableEx()
{
    // The handler is still null if the source was never enabled.
    if (!onTextChanged.IsNull())
        text->Unsubscribe(onTextChanged);
    InjectableBehaviour::OnDisableEx();
}

void KeyboardTextSource::OnTextChanged(Ref<Tarnwell::IObservableSource>)
{
    NotifyChanged();
}

// --- Keyboard text ---

Ref<Tarnwell::DependencySet> OnScreenKeyboardText::DeclareDependencies()
{
    return Combine2(Empty(), Inject<KeyboardTextSource>(Ref<InjectableBehaviour>(this), textSource));
}

void OnScreenKeyboardText::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // During a write from the field, the field already shows the typed text, so there is nothing
    // to copy back.
    if (updating || !IsDependencyReady(textSource))
        return;
    // The source is injected by now: the field beside this component is found once.
    if (inputField.IsNull())
        inputField = GetComponent<ME::UI::InputField>();
    Ref<System::String> value = textSource->GetText();
    if (value.IsNull() || !ME::EngineObjectIsAlive(Ref<ME::Object>(inputField.Get())))
        return;
    // The field's setter leaves an equal text alone and validates or cuts a new one.
    inputField->set_text(value);
}

void OnScreenKeyboardText::Select()
{
    Ref<ME::EventSystems::EventSystem> events = ME::EventSystems::EventSystem::get_current();
    // Clearing first makes the second call a real change of selection even when this object was
    // already selected. The clearing happens even if the field is not known yet.
    if (!events.IsNull())
        events->SetSelectedGameObject(nullptr);
    if (!inputField.IsNull() && !events.IsNull())
        events->SetSelectedGameObject(get_gameObject());
}

void OnScreenKeyboardText::Activate()
{
    if (inputField.IsNull())
        SR::ThrowNullReference();
    inputField->Activate();
}

void OnScreenKeyboardText::OnInputChanged(Ref<ME::UI::InputField> field)
{
    updating = true;
    textSource->SetText(field->get_text());
    updating = false;
}

} // namespace Game
