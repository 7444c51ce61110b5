/*
 * Hands the current level's startsDriving flag to the fader's Apply when dependencies change,
 * provided the tutorial's switch is on.
 */
#include "Game/Levels/Views/LevelFlagFader.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Progress/LevelRecord.h"

namespace Game
{

Ref<Tarnwell::DependencySet> LevelFlagFader::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CanvasGroupFader::DeclareDependencies(), Inject<TutorialFlow>(self, permissions),
                    Inject<CurrentLevelSource>(self, levelSource));
}

void LevelFlagFader::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // DidChange is tested first, so the switch is not read when it returns false.
    if (!DidChange(permissions, levelSource) || !permissions->get_LevelFlagFadeEnabled())
        return;
    Ref<LevelRecord> level = levelSource->GetCurrentLevel();
    // Without a level or a definition there is no flag to read.
    if (level.IsNull() || level->get_Definition().IsNull())
        return;
    Apply(level->get_Definition()->startsDriving);
}

} // namespace Game
