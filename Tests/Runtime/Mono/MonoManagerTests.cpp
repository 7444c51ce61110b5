/*
 * Checks the script manager from its stored form to the callbacks it runs before its class table
 * is filled. The tests that need opened assemblies use the one live manager of
 * mono_test::Manager(), whose start has already opened the assemblies, filled the class tables and
 * registered one callback pair. The stored form is checked on separate managers, which are written
 * to or read into without touching the live one. The assembly marker and runtime start tests work
 * on folders instead, the shared managed folder or an empty temporary one.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

using namespace Mirel::ScriptRuntime;
using namespace settings_test;

TEST(MonoManager, IsTheGlobalManagerOfSlotFive)
{
    EXPECT_STREQ(ClassIdToName(116), "MonoManager");
    EXPECT_EQ(GetSuperClassId(116), 6);
    EXPECT_EQ(GetMonoManager(), &mono_test::Manager());
}

TEST(MonoManager, StoredForm)
{
    MonoManager manager(kMemDefault);
    // The number of names does not show in the dump: the tree describes the element type of each
    // array once.
    manager.SetAssemblyNames({core::string("MirelEngine.dll"), core::string("")});
    const TypeTree tree = BuildTree(manager, sizeof(MonoManager));
    EXPECT_EQ(Dump(tree, "align"), "MonoManager Base\n"
                                   "  set m_Scripts\n    Array Array\n      int size\n      PPtr<MonoScript> data\n"
                                   "        int m_FileID\n        SInt64 m_PathID\n"
                                   "  vector m_AssemblyNames\n    Array Array\n      int size\n      string data\n"
                                   "        Array Array align\n          int size\n          char data\n");

    // The scripts come back ordered by id, each once.
    MonoScript* scripts[3];
    // The scripts get their names but are never linked to a class, which is enough for the live
    // manager to store their ids.
    for (MonoScript*& script : scripts)
    {
        script = static_cast<MonoScript*>(ProduceObject(115, 0, kMemBaseObject, kCreateObjectDefault));
        script->Init(core::string(), "Stored", "", "MonoTests.dll", false);
    }
    MonoManager& live = mono_test::Manager();
    MonoManager back(kMemDefault);
    // The live manager is the source and the empty one the target, so whatever is found below went
    // through the stored data.
    ObjectTransferTesting::Read(back, live, sizeof(MonoManager), false);
    std::vector<InstanceID> ids = back.GetRegisteredScriptIDs();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The live set may also hold scripts made elsewhere, so each id is counted on its own instead
    // of comparing the size of the list.
    for (MonoScript* script : scripts)
        EXPECT_EQ(std::count(ids.begin(), ids.end(), script->GetInstanceID()), 1);
    // The list is stored whole, with the names that opened no assembly. Dropping those would shift
    // MonoTests.dll away from index 1, and assembly indexes would no longer match.
    ASSERT_EQ(back.GetAssemblyNames().size(), 3u);
    EXPECT_STREQ(back.GetAssemblyNames()[1].c_str(), "MonoTests.dll");
    for (MonoScript* script : scripts)
        DestroySingleObject(script);
}

TEST(MonoManager, OpensOnlyNamedAssembliesThatHaveMarkers)
{
    MonoManager& manager = mono_test::Manager();
    ASSERT_EQ(manager.GetAssemblyCount(), 3);
    // The empty name and the one without a marker stay null; the others keep their indexes.
    EXPECT_EQ(manager.GetAssemblyImage(0), nullptr);
    // Asserted, because the next check reads the name out of this image.
    ASSERT_NE(manager.GetAssemblyImage(1), nullptr);
    EXPECT_STREQ(RuntimeApiImageGetName(manager.GetAssemblyImage(1)), "MonoTests.dll");
    EXPECT_EQ(manager.GetAssemblyImage(2), nullptr);
    EXPECT_EQ(manager.GetAssemblyIndex(manager.GetAssemblyImage(1)), 1);
    EXPECT_EQ(manager.FindClassInAssemblies("Game", "PlainStart"), MonoTestGame::PlainStart::StaticClass());
    // System.Int32 is a core library class, so the search reaches further than the images opened
    // by name.
    EXPECT_NE(manager.FindClassInAssemblies("System", "Int32"), nullptr);
    // The start ran the managed unhandled-exception set-up once.
    EXPECT_EQ(MonoTestEngine::UnhandledExceptionHandler::s_Registered, 1);
}

TEST(MonoManager, AssemblyMarkersNameOnlyFilesOfTheManagedFolder)
{
    const TempFolder& folder = mono_test::ManagedFolder();
    const std::string path = folder.PathOf("");
    EXPECT_TRUE(HasAssemblyMarker(path, "MonoTests.dll"));
    // Two bytes are a file of the right kind of name but no marker.
    folder.Write("Wrong.dll", {'M', 'Z'});
    mono_test::WriteMarker(folder, "Other.dll");
    // The marker was written for Other.dll. After the rename the file exists and is intact, yet it
    // is refused because the marker names another file.
    std::rename(folder.PathOf("Other.dll").c_str(), folder.PathOf("Renamed.dll").c_str());
    for (const char* name : {"Missing.dll", "Wrong.dll", "Renamed.dll", "", "../MonoTests.dll", "a/MonoTests.dll", ".."})
        EXPECT_FALSE(HasAssemblyMarker(path, name)) << name;
}

TEST(MonoManager, ClassIdTableAndReverseMap)
{
    MonoManager& manager = mono_test::Manager();
    RuntimeClass* behaviour = MonoTestEngine::Behaviour::StaticClass();
    // Camera is found in the first namespace searched.
    EXPECT_EQ(manager.GetScriptingClassForClassID(20), MonoTestEngine::Camera::StaticClass());
    // AudioListener (81) and its base AudioBehaviour have no managed class: Behaviour stands in,
    // with no pair of its own in the map.
    EXPECT_EQ(manager.GetScriptingClassForClassID(81), behaviour);
    EXPECT_EQ(manager.ClassIdForScriptingClass(behaviour), 8);
    EXPECT_EQ(manager.ClassIdForScriptingClass(MonoTestEngine::AudioCamera::StaticClass()), -1);
    // The chain stops before the root: EditorExtension (18) has no class here.
    EXPECT_EQ(manager.GetScriptingClassForClassID(18), nullptr);
    EXPECT_EQ(manager.GetScriptingClassForClassID(1), MonoTestEngine::GameObject::StaticClass());
    EXPECT_EQ(manager.GetScriptingClassForClassID(0), MonoTestEngine::Object::StaticClass());
    // Classes outside the engine's hierarchy stand for nothing, except the parameter kinds.
    EXPECT_EQ(manager.ClassIdForScriptingClass(MonoTestGame::PlainStart::StaticClass()), -1);
    EXPECT_EQ(manager.ClassIdForScriptingClass(manager.GetCoreScriptingClasses().int32), 100000);
    EXPECT_EQ(manager.ClassIdForScriptingClass(MonoTestEngine::Collision::StaticClass()), 100004);
    // The parameter kinds work one way only: int32 gives 100000, while 100000 gives no class.
    EXPECT_EQ(manager.GetScriptingClassForClassID(100000), nullptr);
    EXPECT_NE(manager.GetCoreScriptingClasses().floatSingleArray, nullptr);
}

TEST(MonoManager, ScriptingRuntimeStartNeedsTheCoreLibrary)
{
    const char* argv[] = {""};
    TempFolder empty;
    // Neither a folder without the library nor a path that does not exist may start the runtime,
    // and neither failure may spoil the later start from the good folder.
    EXPECT_FALSE(InitializeScriptingRuntime(empty.PathOf("").c_str(), empty.PathOf("").c_str(), 1, argv));
    EXPECT_FALSE(InitializeScriptingRuntime(empty.PathOf("none").c_str(), empty.PathOf("none").c_str(), 1, argv));
    const std::string good = mono_test::ManagedFolder().PathOf("");
    EXPECT_TRUE(InitializeScriptingRuntime(good.c_str(), good.c_str(), 1, argv));
}

namespace
{
int s_Rebuilds = 0;
void CountRebuild()
{
    ++s_Rebuilds;
}
// Registration takes a pair of functions; only the first one is counted here.
void Clear() {}
} // namespace

TEST(MonoManager, RebuildListRunsBeforeEveryFillAndHoldsSixtyFour)
{
    // The manager's start registered the common scripting classes' pair: 63 places are left.
    mono_test::TakeLog();
    // With kMaxCallback at 64 this registers 63 pairs, which fills the list exactly and must log
    // nothing.
    for (uint32_t i = 0; i + 1 < kMaxCallback; ++i)
        RegisterCallbackPair(&CountRebuild, &Clear);
    EXPECT_EQ(mono_test::TakeLog(), "");
    // One pair too many is dropped with an error, and the pairs already held stay.
    RegisterCallbackPair(&CountRebuild, &Clear);
    EXPECT_NE(mono_test::TakeLog().find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    mono_test::Manager().FillCoreScriptingClasses();
    // One fill calls CountRebuild once for each accepted registration, although it is the same
    // function: 63 calls. A result of 64 would mean that the refused pair had been kept.
    EXPECT_EQ(s_Rebuilds, int(kMaxCallback) - 1);
}
