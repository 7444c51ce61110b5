#pragma once

#include "Game/Persistence/Cloud/CloudContext.h"

// Hands out the cloud context of a component's saved data, made on first use: the provider is the
// document store beside it (or a new offline store when it is told not to take a component's), and the
// context carries the stored data's version plus one. Main thread.
namespace Game::Persistence
{

class CloudContextSource : public CloudSyncBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CloudContextSource, CloudSyncBehaviour, "Game.Persistence", "CloudContextSource")
    CloudContextSource() {}

    static constexpr const char* kProviderLine = "Cloud context provider: ";

    MIREL_FIELD(int32_t, dataVersion) = 0;
    MIREL_FIELD_F(Ref<CloudContext>, context, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, contextCreated, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The same context on every call once one was made; a dataVersion of -1 or less raises the
    // context's ArgumentOutOfRangeException and leaves none made.
    Ref<CloudContext> GetContext();
    // The context every later GetContext returns.
    void SetContext(Ref<CloudContext> value)
    {
        context = value;
        contextCreated = true;
    }
    MIREL_METHOD(GetContext)
    MIREL_METHOD(SetContext)
};

} // namespace Game::Persistence
