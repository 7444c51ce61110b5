#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Game/UI/Dialogs/TextInputDialog.h"

// The texts of a text-input dialog as values for the dialog's labels: its title, and the text
// typed so far. The dialog is injected by type; until it is there the values are none. Main
// thread.
namespace Game
{

// The dialog's title (its own title text, localized by the dialog).
class DialogTitleBinder final : public Tarnwell::ComputedValue<Ref<System::String>>
{
    using ValueBase = Tarnwell::ComputedValue<Ref<System::String>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DialogTitleBinder, ValueBase, "Game", "DialogTitleBinder")
    DialogTitleBinder() : ValueBase() {}

    MIREL_FIELD_F(Ref<TextInputDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    Ref<System::String> Compute() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)
};

// The dialog's input text, recomputed whenever it changes: typed, or reset as the dialog is shown.
class DialogTextBinder final : public Tarnwell::ComputedValue<Ref<System::String>>
{
    using ValueBase = Tarnwell::ComputedValue<Ref<System::String>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DialogTextBinder, ValueBase, "Game", "DialogTextBinder")
    DialogTextBinder() : ValueBase() {}

    MIREL_FIELD_F(Ref<TextInputDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    Ref<System::String> Compute() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)
};

} // namespace Game
