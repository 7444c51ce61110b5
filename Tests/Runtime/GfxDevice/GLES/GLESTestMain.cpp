// The main of the OpenGL ES device's tests: the standard test main's start-up for the layers these
// tests link, up to the managers, without the engine above them, and the headless platform in
// place of the player's.
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Utilities/PlayerUtility.h"
#include "Runtime/Utilities/PoolAllocator.h"
#include "Tests/Runtime/GfxDevice/GLES/HeadlessGLESPlatform.h"

#include <gtest/gtest.h>

namespace
{
void FailTestOnAssert(const char* condition, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << "engine assert: " << condition;
}

// The modules of the engine's list (Runtime/Player/RuntimeModules.cpp) whose layers these programs
// link, in its order: the list itself names every layer, and these programs link none above the managers.
void RegisterDeviceLayerModules(RuntimeCallbackRegistry& registry)
{
    RegisterLogModule(registry);
    RegisterMainThreadWorkQueueModule(registry);
    RegisterBackgroundJobQueueModule(registry);
    RegisterCommonStringsModule(registry);
    RegisterRenameRegistryModule(registry);
    RegisterConversionFunctionsModule(registry);
    RegisterPoolAllocatorModule(registry);
    RegisterPlayerUtilityModule(registry);
    RegisterObjectIdMapModule(registry);
    RegisterEventManagerModule(registry);
    RegisterMessageIdentifierModule(registry);
    RegisterComponentRequirementTableModule(registry);
    RegisterPluginInterfacesModule(registry);
    RegisterNativePluginsModule(registry);
    RegisterBuiltinResourcesModule(registry);
    RegisterShaderPropertyNamesModule(registry);
    RegisterShaderPropertyOverridesModule(registry);
}
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);

    SetupCommandLine(argc, argv);
    RegisterDeviceLayerModules(GetRuntimeCallbackRegistry());
    RuntimeInitialize();
    InstallHeadlessGLESPlatform();
    SetAssertHandler(FailTestOnAssert);

    const int result = RUN_ALL_TESTS();

    SetAssertHandler(nullptr);
    RuntimeCleanup();
    return result;
}
