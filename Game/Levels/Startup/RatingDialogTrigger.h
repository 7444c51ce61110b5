#pragma once

#include "Game/Persistence/PlayerProfile.h"

// Opens the rating dialog once when a level scene starts, in the listed levels only, for a player
// who has not rated yet and where the store has a page to rate on; never in a scene that plays a
// saved replay or starts paused. Main thread.

namespace Game
{
class LevelRegistry;
class LevelStateMachine;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RatingDialogTrigger : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RatingDialogTrigger, Tarnwell::InjectableBehaviour, "Game", "RatingDialogTrigger")
    using IdList = System::Collections::Generic::List<Ref<System::String>>;
    RatingDialogTrigger();

    // "Ids of the levels in which the rating dialog appears."
    MIREL_FIELD(Ref<IdList>, levelIds);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, uiStates, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelStateMachine>, levelStateMachine, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // Step two of the set-up, run once.
    void Decide();
    MIREL_METHOD(Decide)
};

} // namespace Game
