#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/UI/Dialogs/TextInputDialog.h"
#include "ScriptAPI/UI/Controls/Button.h"

// The buttons of a text-input dialog: one submits the typed text, one cancels. The dialog is
// injected by type after the button's own declaration. The submit button is interactable only
// while the text is not blank, since no dialog takes a blank name. Main thread only.
namespace Game
{

class DialogSubmitButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DialogSubmitButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "DialogSubmitButton")
    DialogSubmitButton() : Tarnwell::CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<TextInputDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                        Inject<TextInputDialog>(Ref<InjectableBehaviour>(this), dialog));
    }
    MIREL_METHOD(DeclareDependencies)
    void OnClick() override { Click(); }
    void Click() { dialog->Submit(); }
    MIREL_METHOD(OnClick)
    MIREL_METHOD(Click)

    bool HasText() { return !dialog.IsNull() && dialog->HasText(); }
    void Update()
    {
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(cachedComponent.Get())))
            cachedComponent->set_interactable(HasText());
    }
    MIREL_METHOD(HasText)
    MIREL_METHOD(Update)
};

class DialogCancelButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DialogCancelButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "DialogCancelButton")
    DialogCancelButton() : Tarnwell::CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<TextInputDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Combine2(CachedComponentBehaviour::DeclareDependencies(),
                        Inject<TextInputDialog>(Ref<InjectableBehaviour>(this), dialog));
    }
    MIREL_METHOD(DeclareDependencies)
    void OnClick() override { Click(); }
    void Click() { dialog->Cancel(); }
    MIREL_METHOD(OnClick)
    MIREL_METHOD(Click)
};

} // namespace Game
