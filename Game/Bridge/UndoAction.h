#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/CachedComponentBehaviour.h"

// The undo button's action: a click (or Apply) asks the injected building editor to undo its
// newest edit. It sits on the button's game object. Main thread.
namespace Tarnwell
{

class UndoAction : public CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UndoAction, CachedComponentBehaviour, "Tarnwell", "UndoAction")
    UndoAction() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<Game::BuildingController>, editor);

    // Whether something was undone; a missing editor raises NullReferenceException.
    bool Apply() { return editor->Undo(); }
    MIREL_METHOD(Apply)

    void OnClick() override { Apply(); }
    MIREL_METHOD(OnClick)

    Ref<DependencySet> DeclareDependencies() override
    {
        Set own = CachedComponentBehaviour::DeclareDependencies();
        return Combine2(own, Inject<Game::BuildingController>(this, editor));
    }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
