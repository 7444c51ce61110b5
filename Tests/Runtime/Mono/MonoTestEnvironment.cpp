/*
 * Brings up one script runtime and one script manager for the whole test process, through a global
 * gtest environment that is set up before the first test and torn down after the last. SetUp fills
 * the file-level pointers to the folder, the log capture and the manager. The accessors below just
 * dereference them, so they may be called only between SetUp and TearDown. TakeLog empties the
 * shared capture as it reads, so a test that skips it leaves its lines for the next caller.
 */
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

// An engine component class that may be added freely, with a managed class of the same name.
class TestGizmo : public Component
{
    MIREL_DECLARE_OBJECT_CLASS(TestGizmo, Component, 321)

public:
    explicit TestGizmo(MemoryLabel label) : Component(label) {}
};

template <class TransferFunction>
void TestGizmo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestGizmo)

namespace mono_test
{
namespace
{
Object* ProduceGizmo(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestGizmo, label, label);
}

void RegisterGizmo()
{
    AddClassRecord(TestGizmo::kClassID, Component::kClassID, "TestGizmo", int32_t(sizeof(TestGizmo)), &ProduceGizmo, false);
}

std::unique_ptr<TempFolder> s_Folder;
std::unique_ptr<LogCapture> s_Log;
MonoManager* s_Manager = nullptr;

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Created before the engine starts and released last in TearDown, so that it spans the
        // whole start and shutdown.
        s_Log = std::make_unique<LogCapture>();
        RegisterAllClasses();
        AddClassRegistration(TestGizmo::kClassID, &RegisterGizmo, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        RunClassInitCallbacks();
        FillManagerClassIds();

        s_Folder = std::make_unique<TempFolder>();
        // The markers have to be in the folder before its path goes to InitializeScriptingRuntime
        // below.
        WriteMarker(*s_Folder, "mscorlib.dll");
        WriteMarker(*s_Folder, "MonoTests.dll");
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MonoTests.dll", &MonoTestGame::RegisterMonoTestAssembly);
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(s_Folder->PathOf("").c_str(), s_Folder->PathOf("").c_str(), 1, argv));

        s_Manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        // "MonoTests.dll" sits at index 1, behind an empty name. "Missing.dll" has neither a
        // marker nor a registered assembly here, which gives the manager a name it cannot load.
        s_Manager->SetAssemblyNames({core::string(""), core::string("MonoTests.dll"), core::string("Missing.dll")});
        s_Manager->InitializeAfterLoad(0);
        SetGlobalManager(kManagerMonoManager, s_Manager);
    }
    void TearDown() override
    {
        // The manager is destroyed while its class is still initialized, so this comes before the
        // class cleanup.
        DestroySingleObject(s_Manager);
        s_Manager = nullptr;
        RunClassCleanupCallbacks();
        s_Folder.reset();
        s_Log.reset();
    }
};

// gtest owns and deletes the environment. The variable exists so that the call runs during static
// initialization.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new MonoEnvironment);
} // namespace

const TempFolder& ManagedFolder()
{
    return *s_Folder;
}

MonoManager& Manager()
{
    return *s_Manager;
}

void WriteMarker(const TempFolder& folder, const char* fileName)
{
    const std::string text = MakeAssemblyMarkerText(fileName);
    folder.Write(fileName, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string TakeLog()
{
    std::string text = s_Log->Text();
    s_Log->Clear();
    return text;
}
} // namespace mono_test
