/*
 * Checks that start-up ran the registration functions of a hand-written module list, and that
 * services of those modules answer afterwards. Membership is compared through registries: a test
 * lets registration functions fill a fresh RuntimeCallbackRegistry, then asks with Contains
 * whether the process-wide one holds the same entries. The tests do not run the start-up
 * themselves, so the test program has to have done it before the first of them. The rest probes
 * services through their global accessors, repeats the registration to see that counts stay put,
 * and checks how the realtime GI runtime is hooked into the frame.
 */
#include "Runtime/Player/RuntimeModules.h"

#include "Runtime/Animation/AnimationCurveBinding.h"
#include "Runtime/Animation/TreeWindManager.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/BaseClasses/GameObjects/ComponentRequirementTable.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/MainThreadWorkQueue.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITextureViewer.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Shaders/LifecycleCallbacks.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Utilities/PlayerUtility.h"
#include "Runtime/Utilities/PoolAllocator.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Pairs a registration function with the label that a failed check prints; the label takes no part
// in the comparison.
struct Module
{
    const char* name;
    // The registry is a parameter, so the function that serves the start-up can also fill a
    // private registry for comparison.
    void (*registration)(RuntimeCallbackRegistry& registry);
};

// Every module of the engine's list. A module that drops out of the list, or registers with
// another order, no longer finds its entries in the table the start-up ran.
const Module kModules[] = {
    {"Log", &RegisterLogModule},
    {"MainThreadWorkQueue", &RegisterMainThreadWorkQueueModule},
    {"BackgroundJobQueue", &RegisterBackgroundJobQueueModule},
    {"CommonStrings", &RegisterCommonStringsModule},
    {"RenameRegistry", &RegisterRenameRegistryModule},
    {"ConversionFunctions", &RegisterConversionFunctionsModule},
    {"PoolAllocator", &RegisterPoolAllocatorModule},
    {"PlayerUtility", &RegisterPlayerUtilityModule},
    {"ObjectIdMap", &RegisterObjectIdMapModule},
    {"EventManager", &RegisterEventManagerModule},
    {"MessageIdentifier", &RegisterMessageIdentifierModule},
    {"ComponentRequirementTable", &RegisterComponentRequirementTableModule},
    {"GUIEventManager", &RegisterGUIEventManagerModule},
    {"PluginInterfaces", &RegisterPluginInterfacesModule},
    {"NativePlugins", &RegisterNativePluginsModule},
    {"BuiltinResources", &RegisterBuiltinResourcesModule},
    {"MeshVertexFormatManager", &RegisterMeshVertexFormatManagerModule},
    {"MeshSortIdAllocator", &RegisterMeshSortIdAllocatorModule},
    {"ShaderPropertyOverrides", &RegisterShaderPropertyOverridesModule},
    {"LifecycleCallbacks", &RegisterLifecycleCallbacksModule},
    {"ShaderGlobals", &RegisterShaderGlobalsModule},
    {"IMGUI", &RegisterIMGUIModule},
    {"TextRendering", &TextRenderingPrivate::RegisterTextRenderingModule},
    {"Audio", &RegisterAudioModule},
    {"Terrain", &RegisterTerrainModule},
    {"TreeWind", &RegisterTreeWindModule},
    {"AnimationCurveBinding", &RegisterAnimationCurveBindingModule},
    {"EnlightenRuntime", &RegisterEnlightenRuntimeModule},
    {"GITextureViewer", &RegisterGITextureViewerModule},
    {"Particles", &RegisterParticlesModule},
    {"AssetBundleManager", &RegisterAssetBundleManagerModule},
    {"AdsIdHandler", &RegisterAdsIdModule},
    {"RuntimeSceneManager", &RegisterRuntimeSceneManagerModule},
};

// Registries are large; the tests keep theirs off the stack.
std::unique_ptr<RuntimeCallbackRegistry> MakeRegistry()
{
    return std::make_unique<RuntimeCallbackRegistry>();
}
} // namespace

TEST(RuntimeModules, TheStartUpRegisteredEveryModuleOfTheListAndNothingElse)
{
    // Held by const reference: the test reads the live table and must not add to it, or the final
    // two-way comparison would no longer describe the start-up.
    const RuntimeCallbackRegistry& started = GetRuntimeCallbackRegistry();
    for (const Module& module : kModules)
    {
        // A new registry for each module, so that what it holds came from this one function and a
        // failure names the right module.
        auto own = MakeRegistry();
        module.registration(*own);
        // Keeps the next check meaningful: a module that registered nothing would give Contains
        // nothing to look for.
        EXPECT_GT(own->GetCount(), 0) << module.name;
        EXPECT_TRUE(started.Contains(*own)) << module.name;
    }

    // Nothing registers itself from a static initialiser: the table holds the list and no more.
    auto listed = MakeRegistry();
    // Containment is checked both ways, which together means equality. An entry missing from the
    // start-up table fails the first check; an extra one, put there by something outside the list,
    // fails only the second.
    RegisterRuntimeModules(*listed);
    EXPECT_TRUE(started.Contains(*listed));
    EXPECT_TRUE(listed->Contains(started));
}

TEST(RuntimeModules, TheModulesAreUpAfterStartUp)
{
    // One probe per module. Lambdas without captures convert to the plain function pointer, so a
    // probe can work only with globals and what it creates itself.
    struct Case
    {
        const char* module;
        bool (*isUp)();
    };
    const Case cases[] = {
        {"Log", [] {
             // The capture has to exist before the first message. The same text is sent twice and
             // must leave one print: 2 would mean the repeat was not recognised, 0 that the
             // message never came out.
             LogCapture capture;
             LogMessageOnce("Logged once by the module test", kLogLog, 0);
             LogMessageOnce("Logged once by the module test", kLogLog, 0);
             return capture.Prints().size() == 1;
         }},
        {"RenameRegistry",
         [] { return GetFieldRenameRegistry() != nullptr && GetFieldRenameRegistry()->GetCount() > 0; }},
        {"ObjectIdMap", [] { return GetInstanceIDMapBucketCount() > 0; }},
        {"MessageIdentifier",
         [] {
             const dynamic_array<MessageDescriptor*>* list = GetMessageIdentifierList();
             // The null test comes first because size() needs a list. The cast makes the size
             // signed, like the count it is compared with.
             return list != nullptr && int32_t(list->size()) == kMessageIdentifierCount;
         }},
        {"GUIEventManager", [] { return GetGUIEventManager() != nullptr; }},
        {"MeshVertexFormatManager", [] { return GetVertexFormatCache() != nullptr; }},
        {"PluginInterfaces", [] { return GetInterface(kPluginGraphicsGUID) != nullptr; }},
        {"ShaderPropertyOverrides",
         [] {
             GpuProgramParameters parameters;
             GpuProgramParamsStream stream;
             // The call runs before Size() is read, because && evaluates left to right; the stream
             // must have been written to, not just the call have succeeded. The temporary sheet
             // lives until the end of the whole return expression.
             return PrepareShaderPropertyOverrides(parameters, ShaderPropertySheet(kMemTempAlloc), stream) && stream.Size() != 0;
         }},
        {"ShaderGlobals",
         [] { return GetShaderParserStack().Size() == 0 && GetShaderKeywordName(kShaderKeywordFogExp2) != nullptr; }},
        {"RuntimeSceneManager", [] { return GetRuntimeSceneManager() != nullptr; }},
        {"Audio", [] { return GetAudioModule() != nullptr; }},
        {"Terrain", [] { return GetTerrainModule() != nullptr; }},
        // The GI texture viewer starts with nothing selected.
        {"GITextureViewer",
         [] { return HasGITextureViewer() && GetGITextureViewer()->rendererId == 0 && GetGITextureViewer()->texture == nullptr; }},
        // The frame's hook steps the trees' wind (no time manager here: nothing to step to).
        {"TreeWind",
         [] {
             const PlayerLoopHooks::Hook hook = GetPlayerLoopHooks().windBeforeUpdate;
             // Both pointers are tested before the hook is called, so a missing manager or hook is
             // reported as a failed case instead of crashing the test program.
             if (GetTreeWindManager() == nullptr || hook == nullptr)
                 return false;
             hook();
             // Reaching this line is the check: the hook came back. What it did to the wind is not
             // looked at.
             return true;
         }},
    };
    // EXPECT rather than ASSERT, so one module that is down does not hide the state of those after
    // it.
    for (const Case& c : cases)
        EXPECT_TRUE(c.isUp()) << c.module;
}

TEST(RuntimeModules, RegisteringTheListAgainRegistersNothing)
{
    // First a private registry, filled twice: the count after the first pass is the reference, and
    // the second pass over the same registry must leave it unchanged.
    auto registry = MakeRegistry();
    RegisterRuntimeModules(*registry);
    const int count = registry->GetCount();
    RegisterRuntimeModules(*registry);
    EXPECT_EQ(registry->GetCount(), count);

    // Then the process-wide table, which start-up has already filled, so here a single further
    // call is the repeat.
    const int started = GetRuntimeCallbackRegistry().GetCount();
    RegisterRuntimeModules();
    EXPECT_EQ(GetRuntimeCallbackRegistry().GetCount(), started);
}

TEST(RuntimeModules, TheRealtimeGIRuntimeStartsAsTheEnginesGIModuleWithItsFrameHook)
{
    // Has to stop the test: with a null manager the cast below would give null too, and a null
    // module would then compare equal.
    ASSERT_NE(GetEnlightenRuntimeManager(), nullptr);
    // The cast yields the address of the manager's IEnlighten part, so the comparison asks whether
    // the registered module is this very object.
    EXPECT_EQ(GetEnlightenModule(), static_cast<IEnlighten*>(GetEnlightenRuntimeManager()));
    EXPECT_EQ(GetPlayerLoopHooks().realtimeGIUpdate, &UpdateEnlightenRuntime);
}
