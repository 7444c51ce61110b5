/*
 * Builds the invite text, forwards a button click to the invite service and reports the active
 * scene's name to it. The three components share no state; each names the service in
 * DeclareDependencies and uses it in a later call. The composer and the button raise when it is
 * null, while the screen returns quietly.
 */
#include "Game/Online/Invites/InviteViews.h"

#include "Game/LevelState/GameConfiguration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
void RequireService(const Ref<InviteFriendsWrapper>& service)
{
    if (service.IsNull())
        SR::Raise<System::NullReferenceException>("Object reference not set to an instance of an object");
}
} // namespace

Ref<System::String> InviteTextComposer::InviteText()
{
    RequireService(service);
    // The service is required but plays no part in the wording: the flag alone picks the middle
    // piece, which sits between the opening's trailing space and the closing's leading one.
    const bool variant = Game::GameConfiguration::get_Instance()->variantFlag;
    // Appended one by one: GCC 12 misreads a chain of operator+ on these literals as out of bounds.
    std::string text(kOpening);
    text.append(variant ? kVariantMiddle : kPlainMiddle);
    text.append(kClosing);
    return System::String::New(text.c_str());
}

Ref<DependencySet> InviteTextComposer::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Inject<InviteFriendsWrapper>(self, service);
}

void InviteButton::OnClick()
{
    RequireService(service);
    service->InviteFriends();
}

Ref<DependencySet> InviteButton::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // Combined with the base class's own set, which this override would otherwise drop.
    return Combine2(CachedComponentBehaviour::DeclareDependencies(), Inject<InviteFriendsWrapper>(self, service));
}

void InviteScreen::ReportActiveScene()
{
    // Tests the engine object, not just the reference, since a reference can outlive the object it
    // points to.
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(service.Get())))
        return;
    service->SetActiveScene(ME::SceneManagement::SceneManager::GetActiveScene().SceneGetName());
}

Ref<DependencySet> InviteScreen::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return InjectWithFallback<InviteFriendsWrapper>(self, service, nullptr, false);
}

} // namespace Tarnwell
