#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Levels/Flow/LevelFlowMode.h"
#include "Game/LevelState/GameConfiguration.h"
#include "Game/Online/Invites/InviteComponent.h"
#include "Game/Replay/Video/RecordingService.h"
#include "Game/UI/Fading/CanvasGroupFader.h"

#include <cstdint>

// Setters that connect a scene object to a game service: faders and views that follow the invite
// feature's or the recording service's availability, a view that hides, references written into
// an injected holder, the level flow's mode, the social text by the game's variant, and an
// advertisement shown as soon as advertising is on. Each declares its dependencies in a two-step
// routine and applies after injection, on enable or on a refresh. Main thread only.
namespace Tarnwell
{

// Hidden on every refresh: declares nothing, not even the view's own set-up.
class SetViewHidden final : public UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetViewHidden, UIView, "Tarnwell", "SetViewHidden")
    SetViewHidden() : UIView() {}
    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

// Interactable while both invite queries answer true; left as it is without an invite component.
// While the second query answers false the fader listens once to the component's event.
class SetInviteFaderVisible final : public CanvasGroupFader
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetInviteFaderVisible, CanvasGroupFader, "Tarnwell", "SetInviteFaderVisible")
    SetInviteFaderVisible() : CanvasGroupFader() {}
    MIREL_FIELD(Ref<InviteComponent>, inviteSource);
    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    Ref<DependencySet> BaseDeclaration() { return CanvasGroupFader::DeclareDependencies(); }
};

// As the fader, but hidden without an invite component.
class SetInviteViewVisible final : public UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetInviteViewVisible, UIView, "Tarnwell", "SetInviteViewVisible")
    SetInviteViewVisible() : UIView() {}
    MIREL_FIELD(Ref<InviteComponent>, inviteSource);
    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
    Ref<DependencySet> BaseDeclaration() { return UIView::DeclareDependencies(); }
};

// Shown on enable while an invite component is present and the first query answers true.
class SetInviteViewAvailable final : public UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetInviteViewAvailable, UIView, "Tarnwell", "SetInviteViewAvailable")
    SetInviteViewAvailable() : UIView() {}
    MIREL_FIELD(Ref<InviteComponent>, inviteSource);
    Ref<DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    Ref<DependencySet> BaseDeclaration() { return UIView::DeclareDependencies(); }
};

// The recording members: "state" and "visible" need all three of the service's answers (asked in
// order, stopping at the first false), "available" only the first. A missing recorder raises
// NullReferenceException in the refresh.
#define TARNWELL_RECORDING_SETTER(Name, Base)                                                              \
    class Name final : public Base                                                                         \
    {                                                                                                      \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Name, Base, "Tarnwell", #Name)                                      \
        Name() : Base() {}                                                                                 \
        MIREL_FIELD(Ref<Game::RecordingService>, recorder);                                                \
        Ref<DependencySet> DeclareDependencies() override;                                                 \
        void OnDependenciesChanged() override;                                                             \
        MIREL_METHOD(DeclareDependencies)                                                                  \
        MIREL_METHOD(OnDependenciesChanged)                                                                \
        Ref<DependencySet> BaseDeclaration() { return Base::DeclareDependencies(); }                       \
    };
TARNWELL_RECORDING_SETTER(SetRecordingFaderState, CanvasGroupFader)
TARNWELL_RECORDING_SETTER(SetRecordingViewVisible, UIView)
TARNWELL_RECORDING_SETTER(SetRecordingFaderAvailable, CanvasGroupFader)
TARNWELL_RECORDING_SETTER(SetRecordingViewAvailable, UIView)
#undef TARNWELL_RECORDING_SETTER

// Sets the level flow's mode to 3 after injection.
class SetLevelMode final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SetLevelMode, InjectableBehaviour, "Tarnwell", "SetLevelMode")
    SetLevelMode() : InjectableBehaviour() {}
    static constexpr int32_t kMode = 3;
    MIREL_FIELD(Ref<Game::LevelFlowMode>, levelComponent);
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// The two kinds of holder the reference setters write to, each with two reference settings.
class SceneReferencePair final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SceneReferencePair, InjectableBehaviour, "Tarnwell", "SceneReferencePair")
    SceneReferencePair() : InjectableBehaviour() {}
    MIREL_FIELD(Ref<MirelEngine::Object>, first);
    MIREL_FIELD(Ref<MirelEngine::Object>, second);
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};
class AssetReferencePair final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AssetReferencePair, InjectableBehaviour, "Tarnwell", "AssetReferencePair")
    AssetReferencePair() : InjectableBehaviour() {}
    MIREL_FIELD(Ref<MirelEngine::Object>, first);
    MIREL_FIELD(Ref<MirelEngine::Object>, second);
    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// On each enable writes value into one reference setting of the target found by type and
// injectName: A and B the first and second of a scene pair, C and D of an asset pair. A target that
// was never found raises NullReferenceException; one destroyed since is left alone with one warning.
#define TARNWELL_REFERENCE_SETTER(Name, Target, Setting)                                                   \
    class Name final : public CachedComponentBehaviour                                                     \
    {                                                                                                      \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Name, CachedComponentBehaviour, "Tarnwell", #Name)                  \
        Name() : CachedComponentBehaviour() {}                                                             \
        MIREL_FIELD(Ref<System::String>, injectName);                                                      \
        MIREL_FIELD(Ref<Target>, target);                                                                  \
        MIREL_FIELD(Ref<MirelEngine::Object>, value);                                                      \
        MIREL_FIELD_F(bool, reportedGone, Mirel::ScriptRuntime::kFieldPrivate) = false;                    \
        Ref<DependencySet> DeclareDependencies() override;                                                 \
        void OnEnableEx() override;                                                                        \
        void OnClick() override {}                                                                         \
        MIREL_METHOD(DeclareDependencies)                                                                  \
        MIREL_METHOD(OnEnableEx)                                                                           \
        MIREL_METHOD(OnClick)                                                                              \
        Ref<DependencySet> BaseDeclaration() { return CachedComponentBehaviour::DeclareDependencies(); }   \
    };
TARNWELL_REFERENCE_SETTER(SetTargetReferenceA, SceneReferencePair, first)
TARNWELL_REFERENCE_SETTER(SetTargetReferenceB, SceneReferencePair, second)
TARNWELL_REFERENCE_SETTER(SetTargetReferenceC, AssetReferencePair, first)
TARNWELL_REFERENCE_SETTER(SetTargetReferenceD, AssetReferencePair, second)
#undef TARNWELL_REFERENCE_SETTER

// Gives the social-network wrapper its share text and its client token by the game's variant flag,
// on start. The two tokens are settings of the scene, empty by default: none is built in.
class SetSocialText final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SetSocialText, MirelEngine::MonoBehaviour, "Tarnwell", "SetSocialText")
    static constexpr const char* kVariantText = "Build a bridge with me!";
    static constexpr const char* kPlainText = "I built a bridge!";
    MIREL_FIELD(Ref<System::String>, variantClientToken);
    MIREL_FIELD(Ref<System::String>, plainClientToken);
    void Start();
    MIREL_METHOD(Start)
};

// Stays in its injection until advertising is on (asked every 0.1 s, up to 100 retries), then shows
// an advertisement of adType, unless requireVariantFlag is set and the configuration's flag is not.
class ShowAdWhenReady final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShowAdWhenReady, InjectableBehaviour, "Tarnwell", "ShowAdWhenReady")
    ShowAdWhenReady() : InjectableBehaviour() {}
    static constexpr int32_t kMaxRetries = 100;
    static constexpr float kRetrySeconds = 0.1f;
    static constexpr const char* kGaveUp = "Advertising did not come on; no advertisement is shown.";
    static constexpr const char* kShowing = "Showing an advertisement of type ";
    MIREL_FIELD(int32_t, adType) = 0;
    MIREL_FIELD(bool, useAlternativeShow) = false;
    MIREL_FIELD(bool, requireVariantFlag) = false;
    MIREL_FIELD(Ref<Game::GameConfiguration>, configuration);
    MIREL_FIELD_F(int32_t, retries, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
