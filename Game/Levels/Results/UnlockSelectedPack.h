#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/LevelRegistry.h"

// Opens the selected world when invoked (a reward or a button of the result screens): a locked
// world is unlocked and the player's progress to its first level is reported; no selection, a
// world without a lock or one already open change nothing and report nothing. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class UnlockSelectedPack : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UnlockSelectedPack, Tarnwell::InjectableBehaviour, "Game", "UnlockSelectedPack")
    UnlockSelectedPack() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<LevelRegistry>, selection);
    MIREL_FIELD(Ref<Online::AnalyticsEventReporter>, analytics);

    void Unlock();
    MIREL_METHOD(Unlock)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
