// The content builder's script runtime over the engine's "MirelEngine.dll" and the game's
// "MirelGame.dll": script assets of either assembly link to their classes, and a script component
// binds only to a script whose class its assemblies hold.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentScriptAssemblies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs once around all tests of the program. The engine classes are registered first, then the
// registry is initialised and its callbacks run, and the script runtime starts last on top of
// them. TearDown stops only the script runtime.
class GameScriptEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
        std::string error;
        LogCapture quiet;
        // A fatal failure in a global environment makes the test framework skip the tests, so none
        // of them runs without the assemblies.
        ASSERT_TRUE(StartContentScriptRuntime(error)) << error;
    }
    void TearDown() override { StopContentScriptRuntime(); }
};
// Registered while statics are initialised, before the tests run, so no main of its own is needed.
// The framework owns the environment and deletes it; the pointer kept here is not used again.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new GameScriptEnvironment);

// The arguments go into the JSON unescaped, so they must not hold quotes or backslashes.
std::string ScriptAsset(const char* name, int64_t pathID, const char* ns, const char* className, const char* assembly)
{
    return std::string(R"({"name": ")") + name + R"(", "class": "MonoScript", "pathID": )" + std::to_string(pathID) +
           R"(, "fields": {"m_ClassName": ")" + className + R"(", "m_Namespace": ")" + ns +
           R"(", "m_AssemblyName": ")" + assembly + R"("}})";
}
} // namespace

TEST(ContentBuilderGameScripts, ScriptAssetsOfTheEngineAndTheGameLinkToTheirClasses)
{
    // The third asset names a class that the game assembly does not hold. The build still accepts
    // it: an asset without a class is refused only once a component uses it, as the next test
    // shows.
    const std::string text = std::string(R"({"objects": [)") +
                             ScriptAsset("EngineScript", 1, "MirelEngine", "Transform", "MirelEngine.dll") + ", " +
                             ScriptAsset("GameScript", 2, "Tarnwell", "IOperation", "MirelGame.dll") + ", " +
                             ScriptAsset("Missing", 3, "Tarnwell", "NoSuchRoutine", "MirelGame.dll") + "]}";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({{"scripts.json", "scripts", text}}, built, error)) << error;

    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    ASSERT_TRUE(WriteBuiltContent(built, folder.PathOf(""), error)) << error;
    PathNamePersistentManager manager;
    manager.SetPathRemap(core::string("scripts"), core::string(folder.PathOf("scripts").c_str()));
    IPersistentObjectStore* previousStore = GetPersistentObjectStore();
    IFileKeyRemapper* previousRemapper = GetFileKeyRemapper();
    SetPersistentObjectStore(&manager);
    SetFileKeyRemapper(&manager);
    std::vector<InstanceID> loaded;
    // Indexed by path id minus 1. The null entry is for path id 3, which must load as a script but
    // have no class.
    const char* const expected[] = {"Transform", "IOperation", nullptr};
    for (int64_t pathID = 1; pathID <= 3; ++pathID)
    {
        SCOPED_TRACE(pathID);
        const InstanceID id = manager.InstanceIDForPathObject(core::string("scripts"), pathID);
        // The cast gives null both for an object that failed to load and for one of another type,
        // so the single check below covers both.
        auto* script = dynamic_cast<MonoScript*>(LoadObjectByInstanceId(id));
        ASSERT_NE(script, nullptr);
        loaded.push_back(id);
        const char* name = expected[pathID - 1];
        if (name == nullptr)
            EXPECT_EQ(script->GetClass(), nullptr);
        else
        {
            ASSERT_NE(script->GetClass(), nullptr);
            EXPECT_STREQ(ScriptingClassGetName(script->GetClass()), name);
        }
    }
    {
        // The scripts are deleted while the manager is still installed. The globals must then be
        // put back before the test ends, because the manager is a local and they would otherwise
        // point at a destroyed object.
        Mutex::AutoLock lock(GetObjectMutex());
        for (InstanceID id : loaded)
            DeleteObjectInternal(FindObjectInInstanceIDMap(id));
    }
    SetPersistentObjectStore(previousStore);
    SetFileKeyRemapper(previousRemapper);
}

TEST(ContentBuilderGameScripts, AComponentOfAScriptMissingFromTheAssembliesIsRefused)
{
    // The component names its script by object name, so the reference itself resolves; what the
    // build refuses is that the script has no class to give the component its fields.
    const std::string text = std::string(R"({"objects": [)") +
                             ScriptAsset("Missing", 1, "Tarnwell", "NoSuchRoutine", "MirelGame.dll") +
                             R"(, {"name": "B", "class": "MonoBehaviour", "fields": {"m_Script": "Missing"}}]})";
    BuiltContent built;
    std::string error;
    LogCapture quiet;
    EXPECT_FALSE(BuildContent({{"b.json", "b", text}}, built, error));
    EXPECT_TRUE(Contains(error, "b.json: object 'B': field 'm_Script': the script names no class")) << error;
}
