#include "Runtime/Shaders/LifecycleCallbacks.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"

namespace
{
RuntimeStatic<LifecycleCallbacks> s_LifecycleCallbacks(kMemShader, "", "", kRuntimeStaticCreateOnFirstUse, 16);
} // namespace

LifecycleCallbacks& GetLifecycleCallbacks()
{
    return *s_LifecycleCallbacks;
}

void RunLifecycleCallbacksOnce(LifecycleCallbacks& callbacks, RuntimeCallbackRegistry& registry,
                               EngineModuleRegistration registerModules)
{
    if (callbacks.started)
        return;
    if (registerModules != nullptr)
        registerModules(registry);
    registry.RunInitializeCallbacks();
    // The count is read again after each call: a function may register further ones, and they run
    // in this same pass.
    for (uint32_t i = 0; i < callbacks.onceAtStart.GetCount(); ++i)
    {
        if (LifecycleCallbacks::StartCallback function = callbacks.onceAtStart[i])
            function(callbacks);
    }
    callbacks.started = true;
}

void RegisterLifecycleCallbacksModule(RuntimeCallbackRegistry& registry)
{
    s_LifecycleCallbacks.Register(registry, 0);
}
