#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// One reward an advertising service reported: its name, the amount and the provider's running
// total for this player (0 when the report carries a single amount).
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AdReward final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AdReward, System::Object, "Game.Online", "AdReward")
    AdReward() = default;
    AdReward(Ref<System::String> name, int32_t amount, int32_t total)
        : name(name)
        , amount(amount)
        , total(total)
    {
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, amount) = 0;
    MIREL_FIELD(int32_t, total) = 0;
};

} // namespace Game::Online
