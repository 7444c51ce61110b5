// The collection of unused assets over the real scripting bridge: an asset that only a script's
// static field holds is kept by a collection that walks managed references, and goes in one that
// does not.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Loading/UnloadUnusedAssets.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Player/UnusedAssetsScripting.h"
#include "Tests/Runtime/Mono/ScriptComponentTestScripts.h"

#include <gtest/gtest.h>

TEST(UnusedAssetsFromScripts, AnAssetOnlyAScriptStaticHoldsSurvivesOnlyTheManagedWalk)
{
    RuntimeCallbackRegistry modules;
    RegisterUnusedAssetsScriptingModule(modules);
    modules.RunInitializeCallbacks();

    Object* asset = ProduceObject(TextAsset::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(asset, nullptr);
    const InstanceID id = asset->GetInstanceID();
    auto* twin = static_cast<ScriptComponentTests::EngineObject*>(InstanceIDToScriptingObject(id));
    ASSERT_NE(twin, nullptr);
    ScriptComponentTests::AssetKeeper::s_Kept = twin;

    CollectUnusedAssets(true);
    EXPECT_NE(FindObjectInInstanceIDMap(id), nullptr);
    CollectUnusedAssets(false);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);

    ScriptComponentTests::AssetKeeper::s_Kept = nullptr;
    modules.RunCleanupCallbacks();
}
