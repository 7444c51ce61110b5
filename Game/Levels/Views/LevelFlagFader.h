#pragma once

#include "Game/Progress/CurrentLevelSource.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

// Fades its canvas group by the current level's starts-driving flag, while the tutorial lets it:
// with the tutorial's switch off the group keeps whatever it shows. Main thread.

namespace Game
{
class TutorialFlow;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelFlagFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelFlagFader, Tarnwell::CanvasGroupFader, "Game", "LevelFlagFader")
    LevelFlagFader() : CanvasGroupFader() {}

    MIREL_FIELD(Ref<TutorialFlow>, permissions);
    MIREL_FIELD(Ref<CurrentLevelSource>, levelSource);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
