#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <cstdint>

// The invite-friends service a scene holds: the invite settings (the texts and image of the
// invite message), the state-changed event (Changed) that tells the invite setters to look again
// and the counts event that carries the two invite counts to the badge. In this program the
// service opens no invite dialog: its two static queries answer false, its operations do nothing
// and it raises its events only when a caller asks. The setters name it InviteComponent. Main
// thread only.
namespace Tarnwell
{

class InviteFriendsWrapper final : public SingletonBehaviour<InviteFriendsWrapper>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteFriendsWrapper, SingletonBehaviour<InviteFriendsWrapper>, "Tarnwell",
                                    "InviteFriendsWrapper")
    InviteFriendsWrapper();

    static constexpr const char* kStatusLine = "[Invites] Inviting friends is not available in this build.";

    MIREL_FIELD(Ref<System::String>, firstText);
    MIREL_FIELD(Ref<System::String>, secondText);
    // Read and written as pixels when it goes with the invite.
    MIREL_FIELD_F(Ref<MirelEngine::Texture2D>, inviteImage, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Image to add to the invite message - READ/WRITE MUST BE ENABLED IN THE IMPORT "
                                       "SETTINGS!">);
    MIREL_FIELD_F(Ref<System::String>, subject, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"Text of the Invite Message Header or Subject!">);
    // The link to the game is added by the invite service.
    MIREL_FIELD(Ref<System::String>, message);
    MIREL_FIELD_F(Ref<System::String>, windowTitle, Mirel::ScriptRuntime::kFieldPublic,
                  MirelEngine::Tooltip<"The title of the window to invite friends. Can be set via other scripts for "
                                       "loca for example.">);
    MIREL_FIELD_F(int32_t, counter, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, sharedValue, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Counter() { return counter; }
    static int32_t get_SharedValue() { return sharedValue; }
    static void set_SharedValue(int32_t value) { sharedValue = value; }
    MIREL_METHOD(get_Counter)
    MIREL_METHOD(get_SharedValue)
    MIREL_METHOD(set_SharedValue)

    using Handler = Mirel::ScriptRuntime::Delegate<void()>;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Changed, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Changed(Ref<Handler> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<Handler> handler) { Changed -= handler.Get(); }
    void RaiseChanged() { Changed.Raise(); }
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)
    MIREL_METHOD(RaiseChanged)

    using CountsHandler = Mirel::ScriptRuntime::Delegate<void(int32_t, int32_t)>;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t, int32_t)>, CountsChanged,
                  Mirel::ScriptRuntime::kFieldPrivate);

    void add_CountsChanged(Ref<CountsHandler> handler) { CountsChanged += handler.Get(); }
    void remove_CountsChanged(Ref<CountsHandler> handler) { CountsChanged -= handler.Get(); }
    void RaiseCountsChanged(int32_t first, int32_t second) { CountsChanged.Raise(first, second); }
    MIREL_METHOD(add_CountsChanged)
    MIREL_METHOD(remove_CountsChanged)
    MIREL_METHOD(RaiseCountsChanged)

    // Whether inviting is possible, and whether invites are waiting: never, in this program.
    static bool InviteQueryA() { return false; }
    static bool InviteQueryB() { return false; }
    MIREL_METHOD(InviteQueryA)
    MIREL_METHOD(InviteQueryB)

    void LogStatus();
    // Waits one frame and ends.
    Ref<System::Collections::IEnumerator> WaitOneFrame();
    // Without effect here.
    void SetActiveScene(Ref<System::String>) {}
    void InviteFriends() {}
    void RefreshCounts() {}
    MIREL_METHOD(LogStatus)
    MIREL_METHOD(WaitOneFrame)
    MIREL_METHOD(SetActiveScene)
    MIREL_METHOD(InviteFriends)
    MIREL_METHOD(RefreshCounts)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

using InviteComponent = InviteFriendsWrapper;

} // namespace Tarnwell
