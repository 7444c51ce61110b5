/*
 * Fills in the invite texts at construction and supplies two small operations, a logged status
 * line and a routine that lasts one frame.
 */
#include "Game/Online/Invites/InviteComponent.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// A free function, so the routine's frame holds no reference to the component.
Ref<System::Collections::IEnumerator> OneFrame()
{
    co_yield Ref<System::Object>();
}
} // namespace

// The base is default-initialised: zeroing it would clear the engine binding the twin holds.
InviteFriendsWrapper::InviteFriendsWrapper()
{
    // Only the texts are set here; inviteImage stays null until something assigns it.
    firstText = System::String::New("Invite your friends");
    secondText = System::String::New("Build bridges together");
    subject = System::String::New("Come and build bridges with me");
    message = System::String::New("I am building bridges in this game. Join me!");
    windowTitle = System::String::New("Invite friends");
}

void InviteFriendsWrapper::LogStatus()
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(kStatusLine)));
}

Ref<System::Collections::IEnumerator> InviteFriendsWrapper::WaitOneFrame()
{
    // Only hands over the enumerator; the frame passes when the caller runs it.
    return OneFrame();
}

} // namespace Tarnwell
