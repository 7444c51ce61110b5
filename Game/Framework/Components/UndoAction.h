#pragma once

#include "Game/Bridge/BuildingController.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"

// Asks the injected building editor to undo its newest edit (the undo button's action). Main
// thread.
namespace Tarnwell
{

class UndoAction : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UndoAction, InjectableBehaviour, "Tarnwell", "UndoAction")
    UndoAction() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<Game::BuildingController>, editor);

    // Whether something was undone; a missing editor raises NullReferenceException.
    bool Apply() { return editor->Undo(); }
    MIREL_METHOD(Apply)

    Ref<DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<Game::BuildingController>(this, editor));
    }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
