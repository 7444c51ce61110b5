#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Localization/LocalizationService.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/ObservableValue.h"

// The base of the dialogs that ask the player for a text: the hosting view, the screen's keyed
// values and the localizer, and the input text, an observable value that the dialog's text field
// binds to. The text starts as the localized text of the dialog's default-text key, and again each
// time the hosting view is shown. Submit hands the text to the dialog's submit handler and, when
// the handler takes it, sets the screen key to the first screen value (the screen moves on);
// Cancel sets the second. Subclasses name the keys and add their own dependencies. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TextInputDialog : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TextInputDialog, Tarnwell::InjectableBehaviour, "Game", "TextInputDialog")
    TextInputDialog();

    // The screen's key and its values after a submit and after a cancel.
    MIREL_FIELD(Ref<System::String>, screenKey);
    MIREL_FIELD(Ref<System::String>, submittedValue);
    MIREL_FIELD(Ref<System::String>, cancelledValue);
    MIREL_FIELD_F(Ref<Tarnwell::UIView>, view, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LocalizationService>, localization, Mirel::ScriptRuntime::kFieldPrivate);
    // Holds a string; null before the first reset.
    MIREL_FIELD_F(Ref<Tarnwell::ObservableValue>, inputText, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::ObservableValue> get_InputTextValue() { return inputText; }
    Ref<System::String> get_InputText();
    void set_InputText(Ref<System::String> text) { inputText->set_Value(Ref<System::Object>(text.GetObject())); }
    MIREL_METHOD(get_InputTextValue)
    MIREL_METHOD(get_InputText)
    MIREL_METHOD(set_InputText)
    // Whether the text holds more than spaces and tabs: no dialog takes a blank name.
    bool HasText();
    MIREL_METHOD(HasText)

    // The key whose localized text the input starts with.
    virtual Ref<System::String> GetDefaultTextKey() { return nullptr; }
    // The dialog's title.
    virtual Ref<System::String> get_Title() { return nullptr; }
    // What a submit does with the text; false when the text is refused, which keeps the dialog
    // where it is, with the text as typed.
    virtual bool OnSubmit(Ref<System::String> /*text*/) { return true; }
    MIREL_METHOD(GetDefaultTextKey)
    MIREL_METHOD(get_Title)
    MIREL_METHOD(OnSubmit)

    void ResetText();
    void Submit();
    void Cancel();
    MIREL_METHOD(ResetText)
    MIREL_METHOD(Submit)
    MIREL_METHOD(Cancel)

    // Two steps: the view, the keyed values, the localizer and the subclass's own dependencies;
    // then ResetText.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    // The subclass's own dependencies; none by default.
    virtual Ref<Tarnwell::DependencySet> DeclareDialogDependencies() { return Empty(); }
    // Resets the text, and tells the dependants, whenever the hosting view is shown.
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    // The set-up's last step, once the dependencies are injected and the text is reset.
    virtual void OnDialogReady() {}
    MIREL_METHOD(DeclareDialogDependencies)
    MIREL_METHOD(OnDialogReady)
    MIREL_METHOD(OnDependenciesChanged)

private:
    void MoveScreen(Ref<System::String> value);
};

} // namespace Game
