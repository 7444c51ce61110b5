#pragma once

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

// A marker without behaviour: its presence in the loaded scenes switches the cloud sync of the save
// files on. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CloudSyncSwitch final : public Tarnwell::SingletonBehaviour<CloudSyncSwitch>
{
    MIREL_CLASS(CloudSyncSwitch, Tarnwell::SingletonBehaviour<CloudSyncSwitch>, "Game", "CloudSyncSwitch")

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    // The instance exists and is alive.
    static bool IsPresent() { return Exists(); }
    MIREL_METHOD(IsPresent)
};

} // namespace Game
