#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Persistence/PlayerProfile.h"

// The rating dialog's button: a click marks the player as having rated (so that no later level
// opens the dialog) and opens the configured store's rating page. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class RateButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RateButton, Tarnwell::CachedComponentBehaviour, "Game", "RateButton")
    RateButton() : Tarnwell::CachedComponentBehaviour() {}

    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, profile, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

} // namespace Game
