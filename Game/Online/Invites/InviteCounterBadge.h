#pragma once

#include "Game/Online/Invites/InviteComponent.h"
#include "ScriptAPI/UI/Text.h"

#include <cstdint>

// The badge that shows how many invites wait: once its invite component is injected it follows
// the component's counts, showing the badge with the total (kOverflowText from ten on) while the
// total is above 0 and hiding it otherwise; while disabled it does not follow. Main thread only.
namespace Tarnwell
{

class InviteCounterBadge final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InviteCounterBadge, InjectableBehaviour, "Tarnwell", "InviteCounterBadge")
    InviteCounterBadge() : InjectableBehaviour() {}

    static constexpr const char* kOverflowText = "9+";
    static constexpr int32_t kOverflowTotal = 10;

    MIREL_FIELD(Ref<InviteComponent>, invites);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, badge);
    MIREL_FIELD(Ref<MirelEngine::UI::Text>, label);

    Ref<DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)

    void OnCountsChanged(int32_t first, int32_t second);
    MIREL_METHOD(OnCountsChanged)
};

} // namespace Tarnwell
