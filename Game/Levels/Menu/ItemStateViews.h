#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

// The state-bound views and fader of a list item: each reads the world or level its item stands
// for through the item's context on every refresh (no copy kept) and shows one fact of it: locked,
// unlockable by progress or through the advertisement route, unlocked, completed, current, all
// stars, a material offered. While a gate's dependencies are not ready, or the context holds no
// record, the element stays as it is. Main thread only.

namespace Game
{
class LevelItemContext;
class LevelRegistry;
class MaterialContext;
class WorldItemContext;
} // namespace Game

namespace Game::Persistence
{
class PlayerProfile;
} // namespace Game::Persistence

namespace Game::Levels
{
class GameStartup;
} // namespace Game::Levels

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Shown while the profile's currency reaches the world's requirement (its definition's budget
// figure). A profile that has not loaded yet leaves the element as it is.
class IsWorldRequirementMetView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldRequirementMetView, Tarnwell::UIView, "Game", "IsWorldRequirementMetView")
    IsWorldRequirementMetView() : UIView() {}

    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the world is locked and cannot yet be unlocked by progress.
class IsWorldLockedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldLockedView, Tarnwell::UIView, "Game", "IsWorldLockedView")
    IsWorldLockedView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsWorldLockedView> self);
};

// Interactable while the world can be unlocked through the advertisement route.
class IsWorldUnlockableByAdFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldUnlockableByAdFader, Tarnwell::CanvasGroupFader, "Game",
                                    "IsWorldUnlockableByAdFader")
    IsWorldUnlockableByAdFader() : CanvasGroupFader() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the world can be unlocked through the advertisement route.
class IsWorldUnlockableByAdView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldUnlockableByAdView, Tarnwell::UIView, "Game", "IsWorldUnlockableByAdView")
    IsWorldUnlockableByAdView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the world is locked and can be unlocked by progress.
class IsWorldUnlockableView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldUnlockableView, Tarnwell::UIView, "Game", "IsWorldUnlockableView")
    IsWorldUnlockableView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsWorldUnlockableView> self);
};

// Shown while the world is unlocked.
class IsWorldUnlockedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsWorldUnlockedView, Tarnwell::UIView, "Game", "IsWorldUnlockedView")
    IsWorldUnlockedView() : UIView() {}

    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsWorldUnlockedView> self);
};

// Shown while the level is completed.
class IsLevelCompletedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsLevelCompletedView, Tarnwell::UIView, "Game", "IsLevelCompletedView")
    IsLevelCompletedView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the level is the registry's selected level (the same record).
class IsCurrentLevelView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsCurrentLevelView, Tarnwell::UIView, "Game", "IsCurrentLevelView")
    IsCurrentLevelView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the level is unlocked.
class IsLevelUnlockedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsLevelUnlockedView, Tarnwell::UIView, "Game", "IsLevelUnlockedView")
    IsLevelUnlockedView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the level offers the element's material.
class IsMaterialEnabledView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsMaterialEnabledView, Tarnwell::UIView, "Game", "IsMaterialEnabledView")
    IsMaterialEnabledView() : UIView() {}

    MIREL_FIELD_F(Ref<MaterialContext>, materialContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while every level of the previous world is completed (always, for the first world).
class IsPreviousWorldCompleteView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsPreviousWorldCompleteView, Tarnwell::UIView, "Game",
                                    "IsPreviousWorldCompleteView")
    IsPreviousWorldCompleteView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<WorldItemContext>, worldContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the level's best stars reach its star count. It has no readiness gate: a
// refresh without a level hides the element.
class IsAllStarsView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsAllStarsView, Tarnwell::UIView, "Game", "IsAllStarsView")
    IsAllStarsView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelItemContext>, levelContext, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
