/*
 * Registers the setter components with the script runtime, together with the override entries,
 * invite and social classes, services and records that are grouped with them. One function makes
 * the calls in a fixed order on the caller's assembly image, with no condition, so a run that
 * completes names the whole list. The types come from more than one namespace, and the qualifier
 * on a line decides which class is meant.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Levels/Results/DelayedActivation.h"
#include "Game/UI/Scaling/DeviceOverrides.h"
#include "Game/UI/Scaling/UiScaleSetters.h"
#include "Game/Levels/Setters/ServiceSetters.h"
#include "Game/Online/Invites/SocialNetworkWrapper.h"
#include "Game/Online/Invites/InviteCounterBadge.h"
#include "Game/Online/Invites/DelayedToggleView.h"
#include "Game/Online/Invites/InviteViews.h"
#include "Game/Vehicles/SetAirDrag.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Game
{
// The using-declaration in the body brings in RegisterClass alone and ends with the function. A
// RegisterEnum or RegisterGenericClass call added here would still need its full
// Mirel::ScriptRuntime name.
void RegisterGameSetterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    // Per-device overrides and their entries.
    RegisterClass<Tarnwell::DeviceMaterialEntry>(image);
    RegisterClass<Tarnwell::DeviceVectorEntry>(image);
    RegisterClass<Tarnwell::DeviceScaleEntry>(image);
    RegisterClass<Tarnwell::AspectScaleEntry>(image);
    RegisterClass<Tarnwell::DevicePositionEntry>(image);
    RegisterClass<Tarnwell::AspectPositionEntry>(image);
    RegisterClass<Tarnwell::ScreenAnchorEntry>(image);
    RegisterClass<Tarnwell::DeviceFontEntry>(image);
    RegisterClass<Tarnwell::DeviceTextEntry>(image);
    // DeviceOverrides follows its nine entry types, from DeviceMaterialEntry to DeviceTextEntry. A
    // new kind of entry needs a line of its own, because this call names only the class that holds
    // the overrides.
    RegisterClass<Tarnwell::DeviceOverrides>(image);
    // The setters of air drag and of the UI scale.
    RegisterClass<Tarnwell::SetAirDrag>(image);
    // The base has its own call, as the calls for SetCanvasReferenceHeight and SetUiScale do not
    // name it.
    RegisterClass<Tarnwell::UiScaleSetterBase>(image);
    RegisterClass<Tarnwell::SetCanvasReferenceHeight>(image);
    RegisterClass<Tarnwell::SetUiScale>(image);
    // The setters bound to the game's services, and the least of the services they read.
    RegisterClass<Tarnwell::InviteFriendsWrapper>(image);
    RegisterClass<Tarnwell::InviteCounterBadge>(image);
    RegisterClass<Tarnwell::InviteTextComposer>(image);
    RegisterClass<Tarnwell::InviteButton>(image);
    RegisterClass<Tarnwell::InviteScreen>(image);
    RegisterClass<Tarnwell::SocialNetworkWrapper>(image);
    RegisterClass<Tarnwell::SocialPendingPhoto>(image);
    RegisterClass<Tarnwell::SocialPendingShare>(image);
    RegisterClass<Tarnwell::SocialNetworkFacade>(image);
    RegisterClass<Tarnwell::FriendRequestSender>(image);
    RegisterClass<Tarnwell::ViewBase>(image);
    RegisterClass<Tarnwell::DelayedToggleView>(image);
    // These three are written from Game downwards, although the function already sits in that
    // namespace. The shorter Online:: form, as RegisterGameSceneClasses uses for StorePageLinks,
    // reaches the same namespace.
    RegisterClass<Game::Online::SocialNetworkResult>(image);
    RegisterClass<Game::Online::SocialNetworkSdk>(image);
    RegisterClass<Game::Online::SocialNetworkSdkManager>(image);
    // With no qualifier, these three names are looked up from namespace Game outwards, unlike the
    // Tarnwell names before and after them. Adding or dropping a prefix here would select a
    // different class or fail to compile.
    RegisterClass<RecordingService>(image);
    RegisterClass<LevelFlowMode>(image);
    RegisterClass<GameConfiguration>(image);
    RegisterClass<Tarnwell::SetViewHidden>(image);
    RegisterClass<Tarnwell::SetInviteFaderVisible>(image);
    RegisterClass<Tarnwell::SetInviteViewVisible>(image);
    RegisterClass<Tarnwell::SetInviteViewAvailable>(image);
    RegisterClass<Tarnwell::SetRecordingFaderState>(image);
    RegisterClass<Tarnwell::SetRecordingViewVisible>(image);
    RegisterClass<Tarnwell::SetRecordingFaderAvailable>(image);
    RegisterClass<Tarnwell::SetRecordingViewAvailable>(image);
    RegisterClass<Tarnwell::SetLevelMode>(image);
    RegisterClass<Tarnwell::SceneReferencePair>(image);
    RegisterClass<Tarnwell::AssetReferencePair>(image);
    // The references A to D are four distinct classes, not one class with a parameter, so each
    // needs its own registration.
    RegisterClass<Tarnwell::SetTargetReferenceA>(image);
    RegisterClass<Tarnwell::SetTargetReferenceB>(image);
    RegisterClass<Tarnwell::SetTargetReferenceC>(image);
    RegisterClass<Tarnwell::SetTargetReferenceD>(image);
    RegisterClass<Tarnwell::SetSocialText>(image);
    RegisterClass<Tarnwell::ShowAdWhenReady>(image);
    // The progress popup and the record view, with the least of the progress service they read.
    RegisterClass<ProgressRecord>(image);
    RegisterClass<DistanceRecord>(image);
    RegisterClass<TimeRecord>(image);
    RegisterClass<FinishRecord>(image);
    RegisterClass<ProgressService>(image);
    RegisterClass<RecordSource>(image);
    // The six record and service types before this line carry no prefix; the two classes that
    // close the list are Tarnwell's again.
    RegisterClass<Tarnwell::DelayedActivation>(image);
    RegisterClass<Tarnwell::RecordCompleteView>(image);
}
} // namespace Game
