#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/ObservableValue.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/UI/Controls/InputField.h"

// A text field bound both ways to a text value: OnScreenKeyboardText sits next to a UI text-input
// field and shows the value its injected text source holds, and writes what is typed back into
// that value. It focuses and activates the field (on a touch device that opens the on-screen
// keyboard) and announces focus changes. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The text source: hands out one observable value holding a string, and tells its dependants
// whenever that value is replaced, so a text changed elsewhere reaches the bound fields.
class KeyboardTextSource : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(KeyboardTextSource, Tarnwell::InjectableBehaviour, "Game", "KeyboardTextSource")
    KeyboardTextSource();

    MIREL_FIELD_F(Ref<Tarnwell::ObservableValue>, text, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::SourceChangedHandler>, onTextChanged, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::ObservableValue> GetTextValue() { return text; }
    // The held string, or null.
    Ref<System::String> GetText();
    void SetText(Ref<System::String> value) { text->set_Value(Ref<System::Object>(value.GetObject())); }
    MIREL_METHOD(GetTextValue)
    MIREL_METHOD(GetText)
    MIREL_METHOD(SetText)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override;
    void OnDisableEx() override;
    void OnTextChanged(Ref<Tarnwell::IObservableSource> source);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(OnTextChanged)
};

class OnScreenKeyboardText : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(OnScreenKeyboardText, Tarnwell::InjectableBehaviour, "Game", "OnScreenKeyboardText")
    OnScreenKeyboardText() : InjectableBehaviour() {}

    using FocusHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::Object>, bool)>;

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::Object>, bool)>, FocusChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<KeyboardTextSource>, textSource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::InputField>, inputField, Mirel::ScriptRuntime::kFieldPrivate);
    // Set while the binding writes the value, so the write does not echo back into the field.
    MIREL_FIELD_F(bool, updating, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<MirelEngine::UI::InputField> get_InputField() { return inputField; }
    MIREL_METHOD(get_InputField)

    void add_FocusChanged(Ref<FocusHandler> handler) { FocusChanged += handler.Get(); }
    void remove_FocusChanged(Ref<FocusHandler> handler) { FocusChanged -= handler.Get(); }
    MIREL_METHOD(add_FocusChanged)
    MIREL_METHOD(remove_FocusChanged)

    // Clears the event system's selection, then selects this object when the field is known.
    void Select();
    // Activates the field for typing.
    void Activate();
    void RaiseFocusGained() { FocusChanged.Raise(Ref<System::Object>(this), true); }
    void RaiseFocusLost() { FocusChanged.Raise(Ref<System::Object>(this), false); }
    // The field's change event is wired to this: the typed text becomes the source's value.
    void OnInputChanged(Ref<MirelEngine::UI::InputField> field);
    MIREL_METHOD(Select)
    MIREL_METHOD(Activate)
    MIREL_METHOD(RaiseFocusGained)
    MIREL_METHOD(RaiseFocusLost)
    MIREL_METHOD(OnInputChanged)

    // The text source; once injected, the field on the same object.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // Shows the source's value in the field (a null value leaves the field as it is).
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
