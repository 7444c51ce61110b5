/*
 * Takes a text prompt from set-up to the screen change. The set-up sequence hands out the
 * injections first and fills in the default text afterwards, since ResetText needs the localizer.
 * Submit or Cancel then moves the screen by writing a keyed value.
 */
#include "Game/UI/Dialogs/TextInputDialog.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DialogSetUp(Ref<TextInputDialog> dialog, Ref<System::Object> dependencies)
{
    // The steps below run only when the sequence is resumed, which must be after these
    // dependencies are injected.
    co_yield dependencies;
    dialog->ResetText();
    dialog->OnDialogReady();
}
} // namespace

TextInputDialog::TextInputDialog() : InjectableBehaviour(), inputText(SR::New<Tarnwell::ObservableValue>()) {}

Ref<System::String> TextInputDialog::get_InputText()
{
    return SR::RefCast<System::String>(inputText->get_Value());
}

bool TextInputDialog::HasText()
{
    Ref<System::String> text = get_InputText();
    if (text.IsNull())
        return false;
    // One other character is enough: "\t a" counts as text, " \t" and an empty string do not. A
    // line break counts as text too.
    for (int32_t i = 0; i < text->get_Length(); ++i)
        if (text->get_Chars(i) != u' ' && text->get_Chars(i) != u'\t')
            return true;
    return false;
}

void TextInputDialog::ResetText()
{
    set_InputText(localization->GetText(GetDefaultTextKey()));
}

void TextInputDialog::Submit()
{
    // The handler runs before the screen moves, so it still works with the dialog's current state.
    if (OnSubmit(get_InputText()))
        MoveScreen(submittedValue);
}

void TextInputDialog::Cancel()
{
    MoveScreen(cancelledValue);
}

void TextInputDialog::MoveScreen(Ref<System::String> value)
{
    // A dialog placed without a screen key only acts; it moves no screen.
    if (!screenKey.IsNull())
        keyedValues->SetValue(screenKey, value);
}

Ref<Tarnwell::DependencySet> TextInputDialog::DeclareDependencies()
{
    Ref<TextInputDialog> self(this);
    Ref<Tarnwell::DependencySet> dependencies = Combine4(
        Inject<Tarnwell::UIView>(self, view), Inject<Tarnwell::KeyedValues>(self, keyedValues),
        Inject<LocalizationService>(self, localization), DeclareDialogDependencies());
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DialogSetUp>(self, dependencies).GetObject());
}

void TextInputDialog::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // DidChange(view) keeps a change of the localizer alone from replacing what the player has
    // typed.
    if (!IsDependencyReady(view) || !IsDependencyReady(localization) || !DidChange(view) || !view->get_IsShown())
        return;
    ResetText();
    NotifyChanged();
}

} // namespace Game
