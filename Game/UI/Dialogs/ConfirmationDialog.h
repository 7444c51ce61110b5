#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The base of the dialogs that ask the player to confirm an action: the dialog's confirm button
// calls Confirm, which the subclass implements. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ConfirmationDialog : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConfirmationDialog, Tarnwell::InjectableBehaviour, "Game", "ConfirmationDialog")
    ConfirmationDialog() : InjectableBehaviour() {}

    virtual void Confirm() {}
    MIREL_METHOD(Confirm)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
