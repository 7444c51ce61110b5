#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Online/Invites/InviteComponent.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The small components of the invite feature over the scene's invite service: the composer of
// the invite text, the invite button (a click asks the service to invite) and the screen that
// tells the service which scene is active. Each has the service injected. Main thread only.
namespace Tarnwell
{

// The invite text: kOpening, then kVariantMiddle or kPlainMiddle by the game configuration's
// variant flag, then kClosing.
class InviteTextComposer final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteTextComposer, InjectableBehaviour, "Tarnwell", "InviteTextComposer")
    InviteTextComposer() : InjectableBehaviour() {}

    static constexpr const char* kOpening = "Join me on the bridge site! ";
    static constexpr const char* kVariantMiddle = "Build a bridge with me";
    static constexpr const char* kPlainMiddle = "See the bridge I built";
    static constexpr const char* kClosing = " and send your trucks across.";

    MIREL_FIELD(Ref<InviteFriendsWrapper>, service);

    // NullReferenceException without the service.
    Ref<System::String> InviteText();
    MIREL_METHOD(InviteText)

    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

class InviteButton final : public CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteButton, CachedComponentBehaviour, "Tarnwell", "InviteButton")
    InviteButton() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<InviteFriendsWrapper>, service);

    void OnClick() override;
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// Does nothing while the service is missing or destroyed.
class InviteScreen final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteScreen, InjectableBehaviour, "Tarnwell", "InviteScreen")
    InviteScreen() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<InviteFriendsWrapper>, service);

    void ReportActiveScene();
    MIREL_METHOD(ReportActiveScene)

    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Tarnwell
