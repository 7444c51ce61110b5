#pragma once

#include "Game/Framework/UI/UIView.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

// Views and faders that make a screen element follow one yes/no fact of the game's state: the
// selection, the advertisement and store state, the device, the online services, video recording
// and capture, the building material. Each computes its fact in the change hook and hands it to its
// base (a view shows or hides, a fader makes its group interactable or not); none keeps a result.
// A member with a readiness gate leaves the element as it is while the gate fails, so a refresh
// that reports only another dependency changes nothing. Main thread only.

namespace Game::Persistence
{
class GameOptions;
class PlayerProfile;
} // namespace Game::Persistence

namespace Game::Online
{
class Ludovane;
} // namespace Game::Online

namespace Game::Levels
{
class GameStartup;
} // namespace Game::Levels

namespace Tarnwell
{
class GameStateFlags;
} // namespace Tarnwell

namespace Game
{
class BuildingInput;
class EntrySelection;
class LevelRegistry;
class MaterialContext;
class TutorialFlow;
class ValueContext;
class VideoRecordingFlow;
class VideoRecordingWrapper;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Shown while the online services manager is in the expected state, on Android or, when allowed, on
// any platform. Without a manager the element is hidden.
class IsGameServicesStateView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsGameServicesStateView, Tarnwell::UIView, "Game", "IsGameServicesStateView")
    IsGameServicesStateView() : UIView() {}

    MIREL_FIELD(int32_t, expectedState) = 0;
    MIREL_FIELD(bool, allowOnAnyPlatform) = false;

    // The fact for a state, on a platform kind (1 iOS, 2 Android).
    static bool IsShownFor(int32_t state, int32_t expected, int32_t platformKind, bool allowOnAnyPlatform)
    {
        return state == expected && (platformKind == kAndroidKind || allowOnAnyPlatform);
    }
    static constexpr int32_t kAndroidKind = 2;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the level registry has a level selected.
class IsLevelSelectedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsLevelSelectedView, Tarnwell::UIView, "Game", "IsLevelSelectedView")
    IsLevelSelectedView() : UIView() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the options holder's saved switch is on.
class IsOptionEnabledView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsOptionEnabledView, Tarnwell::UIView, "Game", "IsOptionEnabledView")
    IsOptionEnabledView() : UIView() {}

    MIREL_FIELD_F(Ref<Persistence::GameOptions>, options, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Always hidden: a place holder for an element that a build leaves out.
class IsNeverShownView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsNeverShownView, Tarnwell::UIView, "Game", "IsNeverShownView")
    IsNeverShownView() : UIView() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while advertisements are part of the build and the player has not removed them;
// IsAdFreeView is its exact complement.
class IsAdsActiveView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsAdsActiveView, Tarnwell::UIView, "Game", "IsAdsActiveView")
    IsAdsActiveView() : UIView() {}

    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while advertisements are part of the build.
class IsAdsEnabledView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsAdsEnabledView, Tarnwell::UIView, "Game", "IsAdsEnabledView")
    IsAdsEnabledView() : UIView() {}

    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the player sees no advertisements: not part of the build, or removed.
class IsAdFreeView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsAdFreeView, Tarnwell::UIView, "Game", "IsAdFreeView")
    IsAdFreeView() : UIView() {}

    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the game is not busy.
class IsNotBusyView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsNotBusyView, Tarnwell::UIView, "Game", "IsNotBusyView")
    IsNotBusyView() : UIView() {}

    MIREL_FIELD_F(Ref<Tarnwell::GameStateFlags>, gameStateFlags, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown in a release start (the release configuration's marker lives) while the online services
// manager lives and can serve.
class IsGameServicesAvailableView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsGameServicesAvailableView, Tarnwell::UIView, "Game",
                                    "IsGameServicesAvailableView")
    IsGameServicesAvailableView() : UIView() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown on iOS devices.
class IsIosView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsIosView, Tarnwell::UIView, "Game", "IsIosView")
    IsIosView() : UIView() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Interactable while the video recording service is ready (both of its answers).
class IsRecordingReadyFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsRecordingReadyFader, Tarnwell::CanvasGroupFader, "Game", "IsRecordingReadyFader")
    IsRecordingReadyFader() : CanvasGroupFader() {}

    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsRecordingReadyFader> self);
};

// Shown while the video recording service is ready (both of its answers).
class IsRecordingReadyView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsRecordingReadyView, Tarnwell::UIView, "Game", "IsRecordingReadyView")
    IsRecordingReadyView() : UIView() {}

    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsRecordingReadyView> self);
};

// Shown while the building input's selected material is the element's material.
class IsMaterialSelectedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsMaterialSelectedView, Tarnwell::UIView, "Game", "IsMaterialSelectedView")
    IsMaterialSelectedView() : UIView() {}

    MIREL_FIELD_F(Ref<MaterialContext>, materialContext, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<BuildingInput>, building, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the selected replay earned two stars; hidden while none is selected.
class IsReplayTwoStarsView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsReplayTwoStarsView, Tarnwell::UIView, "Game", "IsReplayTwoStarsView")
    IsReplayTwoStarsView() : UIView() {}

    static constexpr int32_t kTwoStars = 2;
    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the achievements and leaderboards service is the start scene's binding to its back
// end (found with fallback: none hides the element).
class IsOfKindView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsOfKindView, Tarnwell::UIView, "Game", "IsOfKindView")
    IsOfKindView() : UIView() {}

    MIREL_FIELD_F(Ref<Online::Ludovane>, service, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while the target's own equality holds for the element's value.
class IsValueEqualView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsValueEqualView, Tarnwell::UIView, "Game", "IsValueEqualView")
    IsValueEqualView() : UIView() {}

    MIREL_FIELD_F(Ref<ValueContext>, valueContext, Mirel::ScriptRuntime::kFieldPrivate);
    // Set in the scene; waited for and observed like an injected dependency.
    MIREL_FIELD(Ref<Tarnwell::InjectableBehaviour>, target);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while video recording is available on this device.
class IsRecordingAvailableView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsRecordingAvailableView, Tarnwell::UIView, "Game", "IsRecordingAvailableView")
    IsRecordingAvailableView() : UIView() {}

    MIREL_FIELD_F(Ref<VideoRecordingWrapper>, recording, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsRecordingAvailableView> self);
};

// Interactable while a gameplay video capture runs; while the tutorial holds the replay buttons
// back the group keeps what it shows.
class IsCapturingFader : public Tarnwell::CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsCapturingFader, Tarnwell::CanvasGroupFader, "Game", "IsCapturingFader")
    IsCapturingFader() : CanvasGroupFader() {}

    MIREL_FIELD_F(Ref<VideoRecordingFlow>, capture, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TutorialFlow>, tutorial, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsCapturingFader> self);
};

// Shown while a gameplay video capture runs.
class IsCapturingView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsCapturingView, Tarnwell::UIView, "Game", "IsCapturingView")
    IsCapturingView() : UIView() {}

    MIREL_FIELD_F(Ref<VideoRecordingFlow>, capture, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    static Ref<System::Collections::IEnumerator> Declare(Ref<IsCapturingView> self);
};

// Always hidden.
class IsHiddenView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsHiddenView, Tarnwell::UIView, "Game", "IsHiddenView")
    IsHiddenView() : UIView() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Shown while a store front lives, advertisements are part of the build and the player does not
// own the ad removal yet.
class IsAdRemovalOfferedView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IsAdRemovalOfferedView, Tarnwell::UIView, "Game", "IsAdRemovalOfferedView")
    IsAdRemovalOfferedView() : UIView() {}

    MIREL_FIELD_F(Ref<Levels::GameStartup>, startup, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
