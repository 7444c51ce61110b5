#include "Runtime/Mono/ScriptComponents/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace stored
{
// The stored layout with its lists open to the test.
class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager, 300)

public:
    using ClassInfo = ::RuntimeInitializeOnLoadManager::ClassInfo;
    using ClassMethodInfo = ::RuntimeInitializeOnLoadManager::ClassMethodInfo;
    explicit RuntimeInitializeOnLoadManager(MemoryLabel label) : GlobalGameManager(label) {}

    std::vector<core::string> assemblies{core::string("MonoTests.dll")};
    std::vector<core::string> namespaces{core::string("Game"), core::string("Missing")};
    std::vector<ClassInfo> classes;
    std::vector<ClassMethodInfo> methods;
    std::vector<int32_t> lists[4];
};

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(assemblies, "m_AssemblyNames");
    transfer.Transfer(namespaces, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(classes, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(methods, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(lists[0], "m_BeforeMirelMethodExecutionOrders");
    transfer.Transfer(lists[1], "m_AfterMirelMethodExecutionOrders");
    transfer.Transfer(lists[2], "m_BeforeMethodExecutionOrders");
    transfer.Transfer(lists[3], "m_AfterMethodExecutionOrders");
    transfer.Align();
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(RuntimeInitializeOnLoadManager)
} // namespace stored

namespace
{
using Info = ::RuntimeInitializeOnLoadManager::ClassInfo;
using MethodInfo = ::RuntimeInitializeOnLoadManager::ClassMethodInfo;

Info ClassOf(int32_t assembly, int32_t nameSpace, const char* name)
{
    Info info;
    info.assemblyNameIndex = assembly;
    info.namespaceIndex = nameSpace;
    info.className = name;
    return info;
}

MethodInfo MethodOf(int32_t klass, const char* name)
{
    MethodInfo info;
    info.classIndex = klass;
    info.methodName = name;
    return info;
}

// Classes: 0 LoadHooks, 1 a class of a missing namespace, 2 one with an assembly index outside
// the table, 3 one with a namespace index outside it.
// Methods: 0 First, 1 Second, 2 Inherited (declared by the base class), 3 Throws, 4 a missing
// method, 5 a method of the missing class, 6 and 7 of the classes with bad indexes, 8 a class
// index outside the table.
void FillSample(stored::RuntimeInitializeOnLoadManager& data)
{
    data.classes = {ClassOf(0, 0, "LoadHooks"), ClassOf(0, 1, "LoadHooks"), ClassOf(5, 0, "LoadHooks"),
                    ClassOf(0, -1, "LoadHooks")};
    data.methods = {MethodOf(0, "First"),  MethodOf(0, "Second"), MethodOf(0, "Inherited"),
                    MethodOf(0, "Throws"), MethodOf(0, "Nothing"), MethodOf(1, "First"),
                    MethodOf(2, "First"),  MethodOf(3, "First"),  MethodOf(9, "First")};
}

std::vector<std::string> RunScenePoints(stored::RuntimeInitializeOnLoadManager& data, int32_t loadMode)
{
    RuntimeInitializeOnLoadManager manager(kMemDefault);
    ObjectTransferTesting::Read(manager, data, sizeof(data), false);
    SetGlobalManager(kManagerRuntimeInitializeOnLoadManager, &manager);
    MonoTestGame::Calls().clear();
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    GetGlobalCallbacks().sceneObjectsLoaded.Invoke(0, queue, loadMode);
    MonoTestGame::Calls().push_back("|");
    GetGlobalCallbacks().sceneAwakened.Invoke(0, queue, loadMode);
    SetGlobalManager(kManagerRuntimeInitializeOnLoadManager, nullptr);
    return MonoTestGame::Calls();
}
} // namespace

TEST(RuntimeInitializeOnLoad, RunsTheListsInOrderAroundTheAwakening)
{
    stored::RuntimeInitializeOnLoadManager data(kMemDefault);
    FillSample(data);
    data.lists[0] = {2, 0};
    data.lists[1] = {0};
    data.lists[2] = {1, 3, 1};
    data.lists[3] = {};
    mono_test::TakeLog();
    const std::vector<std::string> expected = {"Inherited", "First", "Second", "Throws", "Second", "|", "First"};
    EXPECT_EQ(RunScenePoints(data, 2), expected);
    EXPECT_EQ(RunScenePoints(data, 4), expected);
    // The throwing method was logged and the walk went on.
    EXPECT_NE(mono_test::TakeLog(), "");
    // Later scene loads run nothing.
    EXPECT_EQ(RunScenePoints(data, 1), std::vector<std::string>{"|"});
    EXPECT_EQ(RunScenePoints(data, 0), std::vector<std::string>{"|"});
}

TEST(RuntimeInitializeOnLoad, SkipsWhatCannotBeFoundAndStoredIndexesOutOfRange)
{
    stored::RuntimeInitializeOnLoadManager data(kMemDefault);
    FillSample(data);
    data.lists[2] = {4, 5, 6, 7, 8, -1, 9, 1000000, 0};
    mono_test::TakeLog();
    EXPECT_EQ(RunScenePoints(data, 2), (std::vector<std::string>{"First", "|"}));
    EXPECT_EQ(mono_test::TakeLog(), "");

    // Without a manager in slot 19 nothing runs.
    MonoTestGame::Calls().clear();
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    RunBeforeSceneAwake(0, queue, 2);
    RunAfterSceneAwake(0, queue, 2);
    EXPECT_TRUE(MonoTestGame::Calls().empty());
}

TEST(RuntimeInitializeOnLoad, StoredCountsAreCheckedAgainstTheRemainingBytes)
{
    // Empty assembly and namespace lists, then the class infos and the method infos, each a count
    // followed by zero bytes: a class info takes at least 21 bytes, a method info 12.
    struct Case
    {
        int32_t classCount;
        size_t classBytes;
        int32_t methodCount;
        size_t methodBytes;
        size_t classes;
        size_t methods;
    };
    const Case cases[] = {
        {2, 48, 2, 24, 2, 2},
        {10, 40, 0, 0, 0, 0},
        {0, 0, 10, 40, 0, 0},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes;
        auto count = [&bytes](int32_t value)
        {
            uint8_t raw[sizeof(value)];
            std::memcpy(raw, &value, sizeof(value));
            for (uint8_t byte : raw)
                bytes.push_back(byte);
        };
        count(0);
        count(0);
        count(c.classCount);
        for (size_t i = 0; i < c.classBytes; ++i)
            bytes.push_back(0);
        count(c.methodCount);
        for (size_t i = 0; i < c.methodBytes; ++i)
            bytes.push_back(0);
        for (int i = 0; i < 4; ++i)
            count(0);

        RuntimeInitializeOnLoadManager manager(kMemDefault);
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size());
        manager.TransferRead(read);
        EXPECT_EQ(manager.GetClassInfos().size(), c.classes) << c.classCount;
        EXPECT_EQ(manager.GetClassMethodInfos().size(), c.methods) << c.methodCount;
    }
}

TEST(RuntimeInitializeOnLoad, EngineMethodsComeFirstInBothPhasesAndAStrippedClassIsSkipped)
{
    stored::RuntimeInitializeOnLoadManager data(kMemDefault);
    FillSample(data);
    // Class 4 was stripped from the build: its namespace is there, the class is not.
    data.classes.push_back(ClassOf(0, 0, "StrippedHooks"));
    data.methods.push_back(MethodOf(4, "First"));
    data.lists[0] = {0};
    data.lists[1] = {1};
    data.lists[2] = {9, 1};
    data.lists[3] = {9, 0};
    mono_test::TakeLog();
    EXPECT_EQ(RunScenePoints(data, 2), (std::vector<std::string>{"First", "Second", "|", "Second", "First"}));
    EXPECT_EQ(mono_test::TakeLog(), "");

    // Single and additive loads after start-up, and the other modes, run nothing.
    for (int32_t mode : {0, 1, 3, 5})
        EXPECT_EQ(RunScenePoints(data, mode), std::vector<std::string>{"|"}) << mode;
}
