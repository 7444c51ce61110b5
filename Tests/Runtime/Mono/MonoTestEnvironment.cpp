#include "Tests/Runtime/Mono/MonoTestEnvironment.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"
#include "Tests/Runtime/Player/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace mono_test
{
namespace
{
std::unique_ptr<TempFolder> s_Folder;
std::unique_ptr<LogCapture> s_Log;
MonoManager* s_Manager = nullptr;

class MonoEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        s_Log = std::make_unique<LogCapture>();
        RegisterAllClasses();
        InitializeClassRegistry();
        RunClassInitCallbacks();
        FillManagerClassIds();

        s_Folder = std::make_unique<TempFolder>();
        WriteMarker(*s_Folder, "mscorlib.dll");
        WriteMarker(*s_Folder, "MonoTests.dll");
        Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MonoTests.dll", &MonoTestGame::RegisterMonoTestAssembly);
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(s_Folder->PathOf("").c_str(), s_Folder->PathOf("").c_str(), 1, argv));

        s_Manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(s_Manager, nullptr);
        s_Manager->SetAssemblyNames({core::string(""), core::string("MonoTests.dll"), core::string("Missing.dll")});
        s_Manager->InitializeAfterLoad(0);
        SetGlobalManager(kManagerMonoManager, s_Manager);
    }
    void TearDown() override
    {
        DestroySingleObject(s_Manager);
        s_Manager = nullptr;
        RunClassCleanupCallbacks();
        s_Folder.reset();
        s_Log.reset();
    }
};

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
