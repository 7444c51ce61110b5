/*
 * Fills each setter's field from an injected game service and then writes the resulting state to a
 * fader, view, holder or service. DeclareDependencies wraps one of the routines below in an
 * enumerable; most of these yield a single step that pairs the base's declaration, or an empty
 * one, with an injection into the setter. The injected field is read afterwards, in
 * OnDependenciesChanged or OnEnableEx, or after the yield in the routine itself for the level mode
 * and the advertisement. SetSocialText stands apart: it injects nothing and works on Start from
 * two singletons.
 */
#include "Game/Levels/Setters/ServiceSetters.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/Invites/SocialNetworkWrapper.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Behaviour = InjectableBehaviour;
using Enumerator = Ref<System::Collections::IEnumerator>;

namespace
{
constexpr const char* kTargetGone = "The target of a reference setter is gone; nothing is written: ";

Ref<System::Object> Message(const char* text, Ref<System::String> tail)
{
    // The log calls take an object, so the joined string is handed on as one.
    return Ref<System::Object>(System::String::Concat(System::String::New(text), tail).Get());
}

// The invite members' routine: the base's set with the source looked up without a report, then,
// while the second query answers false, one subscription of the member's refresh to the source.
template <class Setter>
Enumerator InviteRoutine(Ref<Setter> setter, bool subscribe)
{
    // The injection writes straight into the setter's field, so the test of inviteSource has to
    // stay after this yield. The fallback is null, so the field can still be empty afterwards, and
    // each user of it checks for that.
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        setter->BaseDeclaration(),
        Behaviour::InjectWithFallback<InviteComponent>(Ref<Behaviour>(setter.Get()), setter->inviteSource, nullptr,
                                                       false)));
    // The handler is the setter's own refresh, which removes the subscription again, so one event
    // leads to one refresh. When InviteQueryB already answers true nothing is subscribed.
    if (subscribe && setter->inviteSource && !InviteFriendsWrapper::InviteQueryB())
        setter->inviteSource->add_Changed(
            InviteComponent::Handler::Bind<&Setter::OnDependenciesChanged>(Ref<Setter>(setter.Get())));
}
// MakeEnumerable is given a function of the setter alone, so the subscribe flag is fixed here and
// not passed at the call.
template <class Setter>
Enumerator SubscribingInviteRoutine(Ref<Setter> setter)
{
    return InviteRoutine<Setter>(setter, true);
}
// For a setter that has no refresh of its own: nothing there would call DropInviteSubscription, so
// it must not subscribe.
template <class Setter>
Enumerator PlainInviteRoutine(Ref<Setter> setter)
{
    return InviteRoutine<Setter>(setter, false);
}

// Drops the one-shot subscription; removing one that is not there does nothing.
template <class Setter>
void DropInviteSubscription(Setter& setter)
{
    // The handler is bound anew, so it has to name the same method and the same setter as the one
    // added in InviteRoutine. The source is dereferenced at once; callers check inviteSource
    // first.
    setter.inviteSource->remove_Changed(
        InviteComponent::Handler::Bind<&Setter::OnDependenciesChanged>(Ref<Setter>(&setter)));
}

// InviteQueryB is not asked when InviteQueryA answers false. With A true and B false the result is
// false, which is the state in which InviteRoutine subscribes.
bool InvitesOn() { return InviteFriendsWrapper::InviteQueryA() && InviteFriendsWrapper::InviteQueryB(); }

// Nothing follows the yield: the recorder is only stored here and is read later by the recording
// setters' refresh.
template <class Setter>
Enumerator RecorderRoutine(Ref<Setter> setter)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        setter->BaseDeclaration(),
        Behaviour::Inject<Game::RecordingService>(Ref<Behaviour>(setter.Get()), setter->recorder)));
}

bool RecordingReady(const Ref<Game::RecordingService>& recorder)
{
    return recorder->RecorderQuery9() && recorder->RecorderQuery10() && recorder->RecorderQuery11();
}

// The setter is not used, but the parameter keeps the shape the other routines have. The one empty
// step is what makes this function a coroutine at all.
Enumerator ViewHiddenRoutine(Ref<SetViewHidden>)
{
    co_yield Ref<System::Object>();
}

Enumerator LevelModeRoutine(Ref<SetLevelMode> setter)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        Behaviour::Empty(), Behaviour::Inject<Game::LevelFlowMode>(Ref<Behaviour>(setter.Get()), setter->levelComponent)));
    // Written in the routine because this setter overrides no refresh. It has to follow the yield,
    // since levelComponent is filled by that step.
    setter->levelComponent->set_Mode(SetLevelMode::kMode);
}

// Only finds the target. Target is a separate parameter because the injection needs the holder's
// type, while the write itself is left to OnEnableEx and so repeats on each enable.
template <class Setter, class Target>
Enumerator ReferenceRoutine(Ref<Setter> setter)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        setter->BaseDeclaration(),
        Behaviour::Inject<Target>(Ref<Behaviour>(setter.Get()), setter->target, setter->injectName)));
}

// Whether the target can take the value: a target destroyed since it was found is left alone, with
// one warning, rather than written to as if it still counted.
template <class Setter>
bool TargetUsable(Setter& setter)
{
    // A null target passes as usable, so the caller goes on to the write and the exception is
    // raised there. Only a pointer that is set but whose object has been destroyed goes on to the
    // warning.
    if (setter.target.Get() == nullptr || ME::IsAlive(Ref<ME::Object>(setter.target.Get())))
        return true;
    // The flag belongs to the setter and is not cleared here: three enables after the target's
    // destruction give one warning and three skipped writes.
    if (!setter.reportedGone)
    {
        setter.reportedGone = true;
        // The quoted name is that of the setter's own object, which still exists and shows where
        // the lost reference is held.
        ME::Debug::DebugLogWarningWithContext(Message(kTargetGone, StringHelpers::Quote(setter.get_gameObject()->get_name())),
                                              Ref<ME::Object>(&setter));
    }
    return false;
}

Enumerator ShowAdRoutine(Ref<ShowAdWhenReady> setter)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine2(
        Behaviour::Empty(),
        Behaviour::Inject<Game::GameConfiguration>(Ref<Behaviour>(setter.Get()), setter->configuration)));
    // The count is a field and outlives a run of the routine, so each run has to start it from
    // zero.
    setter->retries = 0;
    // Advertising is asked about before the first wait, so no time is lost when it is already on.
    // If it stays off, each of the first 100 waits is followed by another question; after wait 101
    // retries stands at 100 and the routine gives up without asking again, about 10.1 seconds
    // after it began.
    while (!Game::Online::AdScheduler::AdsEnabled())
    {
        co_yield SR::New<ME::WaitForSeconds>(ShowAdWhenReady::kRetrySeconds);
        if (setter->retries >= ShowAdWhenReady::kMaxRetries)
        {
            ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(ShowAdWhenReady::kGaveUp)),
                                                  Ref<ME::Object>(setter.Get()));
            co_return;
        }
        ++setter->retries;
    }
    // Looked at only after the wait, so a setter that needs the flag waits for advertising even
    // when the flag is not set. The configuration is not read unless requireVariantFlag is set.
    if (setter->requireVariantFlag && !setter->configuration->variantFlag)
        co_return;
    // The type is a plain integer and is boxed to get its text: type 4 logs "Showing an
    // advertisement of type 4".
    ME::Debug::DebugLogMessage(Message(ShowAdWhenReady::kShowing, SR::Box(setter->adType)->ToString()));
    if (setter->useAlternativeShow)
        Game::Online::AdScheduler::ShowRemovalExemptAd(setter->adType);
    else
        Game::Online::AdScheduler::ShowAd(setter->adType);
}
} // namespace

Ref<DependencySet> SetViewHidden::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&ViewHiddenRoutine>(Ref<SetViewHidden>(this)).GetObject());
}
void SetViewHidden::OnDependenciesChanged()
{
    // The base's refresh goes first so that hiding the view is the last word.
    UIView::OnDependenciesChanged();
    SetVisible(OptionalBool::Of(false));
}

Ref<DependencySet> SetInviteFaderVisible::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&SubscribingInviteRoutine<SetInviteFaderVisible>>(Ref<SetInviteFaderVisible>(this)).GetObject());
}
void SetInviteFaderVisible::OnDependenciesChanged()
{
    CanvasGroupFader::OnDependenciesChanged();
    // Has to come before the subscription is dropped, which dereferences the source.
    if (!inviteSource)
        return;
    DropInviteSubscription(*this);
    Apply(InvitesOn());
}

Ref<DependencySet> SetInviteViewVisible::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&SubscribingInviteRoutine<SetInviteViewVisible>>(Ref<SetInviteViewVisible>(this)).GetObject());
}
void SetInviteViewVisible::OnDependenciesChanged()
{
    UIView::OnDependenciesChanged();
    if (!inviteSource)
    {
        SetVisible(OptionalBool::Of(false));
        return;
    }
    // The source is known to be set from here on. The subscription goes on any refresh, not just
    // on one the event caused, so a later event does not run this again unless the routine
    // subscribes anew.
    DropInviteSubscription(*this);
    SetVisible(OptionalBool::Of(InvitesOn()));
}

Ref<DependencySet> SetInviteViewAvailable::DeclareDependencies()
{
    return Ref<DependencySet>(
        SR::MakeEnumerable<&PlainInviteRoutine<SetInviteViewAvailable>>(Ref<SetInviteViewAvailable>(this)).GetObject());
}
void SetInviteViewAvailable::OnEnableEx()
{
    UIView::OnEnableEx();
    // Evaluated at enable only: a changed answer shows at the next enable. Until the injection has
    // filled inviteSource the view is hidden, and the query is not asked.
    SetVisible(OptionalBool::Of(inviteSource && InviteFriendsWrapper::InviteQueryA()));
}

// Value is pasted into the member function, so the recorder it names is the setter's own field and
// is read at each refresh. Apply is the method that takes it: the fader's Apply or the view's
// SetVisible.
#define TARNWELL_RECORDING_SETTER_BODY(Name, Base, Apply, Value)                                          \
    Ref<DependencySet> Name::DeclareDependencies()                                                        \
    {                                                                                                     \
        return Ref<DependencySet>(SR::MakeEnumerable<&RecorderRoutine<Name>>(Ref<Name>(this)).GetObject()); \
    }                                                                                                     \
    void Name::OnDependenciesChanged()                                                                    \
    {                                                                                                     \
        Base::OnDependenciesChanged();                                                                    \
        Apply(Value);                                                                                     \
    }
// With answers true, true and false from the three queries, the first two setters apply false and
// the last two apply true, since those ask RecorderQuery9 alone.
TARNWELL_RECORDING_SETTER_BODY(SetRecordingFaderState, CanvasGroupFader, CanvasGroupFader::Apply, RecordingReady(recorder))
TARNWELL_RECORDING_SETTER_BODY(SetRecordingViewVisible, UIView, SetVisible, OptionalBool::Of(RecordingReady(recorder)))
TARNWELL_RECORDING_SETTER_BODY(SetRecordingFaderAvailable, CanvasGroupFader, CanvasGroupFader::Apply,
                               recorder->RecorderQuery9())
TARNWELL_RECORDING_SETTER_BODY(SetRecordingViewAvailable, UIView, SetVisible, OptionalBool::Of(recorder->RecorderQuery9()))
#undef TARNWELL_RECORDING_SETTER_BODY

Ref<DependencySet> SetLevelMode::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&LevelModeRoutine>(Ref<SetLevelMode>(this)).GetObject());
}

// Setting is pasted as a member name, so one body serves both fields of both pair types. The value
// is written as it stands, null included, and the target is checked again at each enable because
// it may have been destroyed in between.
#define TARNWELL_REFERENCE_SETTER_BODY(Name, Target, Setting)                                             \
    Ref<DependencySet> Name::DeclareDependencies()                                                        \
    {                                                                                                     \
        return Ref<DependencySet>(                                                                        \
            SR::MakeEnumerable<&ReferenceRoutine<Name, Target>>(Ref<Name>(this)).GetObject());            \
    }                                                                                                     \
    void Name::OnEnableEx()                                                                               \
    {                                                                                                     \
        CachedComponentBehaviour::OnEnableEx();                                                           \
        if (TargetUsable(*this))                                                                          \
            target->Setting = value;                                                                      \
    }
TARNWELL_REFERENCE_SETTER_BODY(SetTargetReferenceA, SceneReferencePair, first)
TARNWELL_REFERENCE_SETTER_BODY(SetTargetReferenceB, SceneReferencePair, second)
TARNWELL_REFERENCE_SETTER_BODY(SetTargetReferenceC, AssetReferencePair, first)
TARNWELL_REFERENCE_SETTER_BODY(SetTargetReferenceD, AssetReferencePair, second)
#undef TARNWELL_REFERENCE_SETTER_BODY

void SetSocialText::Start()
{
    // Read once into a local, so that the text and the token belong to the same variant.
    const bool variant = Game::GameConfiguration::get_Instance()->variantFlag;
    Ref<SocialNetworkWrapper> social = SocialNetworkWrapper::get_Instance();
    social->shareText = System::String::New(variant ? kVariantText : kPlainText);
    social->clientToken = variant ? variantClientToken : plainClientToken;
}

// The routine does the whole job, waiting and showing included, so this override is the setter's
// only entry point.
Ref<DependencySet> ShowAdWhenReady::DeclareDependencies()
{
    return Ref<DependencySet>(SR::MakeEnumerable<&ShowAdRoutine>(Ref<ShowAdWhenReady>(this)).GetObject());
}

} // namespace Tarnwell
