#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Store/InAppStore.h"

// Lets a screen ask the in-app store to open its store page: true when the store front is ready
// and the back end was asked, false otherwise. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StoreOperationRequest : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StoreOperationRequest, Tarnwell::InjectableBehaviour, "Game",
                                    "StoreOperationRequest")
    StoreOperationRequest() : InjectableBehaviour() {}

    bool Request() { return Store::InAppStore::OpenStorePage(); }
    MIREL_METHOD(Request)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
