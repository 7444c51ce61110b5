#include "Runtime/Shaders/LifecycleCallbacks.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_Calls;
LifecycleCallbacks* s_Record = nullptr;

void Record(const char* call)
{
    s_Calls.push_back(call);
}

void LateInitialize(void*)
{
    Record("late initialize");
}

void EarlyInitialize(void*)
{
    Record("early initialize");
}

// A module list that enters one more module each time it runs, as a list that met a module late
// would.
void RegisterModules(RuntimeCallbackRegistry& registry)
{
    Record("register modules");
    registry.Register(&LateInitialize, nullptr, 0, nullptr);
}

void ThirdAtStart(LifecycleCallbacks&)
{
    Record("third at start");
}

void FirstAtStart(LifecycleCallbacks& callbacks)
{
    Record(&callbacks == s_Record && !callbacks.started ? "first at start" : "first at start, wrong record");
    // Registered while the array runs: still in this pass.
    callbacks.onceAtStart.Register(&ThirdAtStart);
}

void SecondAtStart(LifecycleCallbacks&)
{
    Record("second at start");
}

void ModuleStartup()
{
    Record("module start-up");
}

void ModuleShutdown()
{
    Record("module shut-down");
}

class LifecycleCallbackArrays : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Record = m_Record.get();
    }
    void TearDown() override { s_Record = nullptr; }
    std::unique_ptr<RuntimeCallbackRegistry> m_Registry = std::make_unique<RuntimeCallbackRegistry>();
    std::unique_ptr<LifecycleCallbacks> m_Record = std::make_unique<LifecycleCallbacks>();
};
} // namespace

TEST_F(LifecycleCallbackArrays, TheOneTimeStartRegistersInitializesAndRunsTheFourthArrayOnce)
{
    m_Registry->Register(&EarlyInitialize, nullptr, 0, nullptr);
    m_Registry->RunInitializeCallbacks();
    s_Calls.clear();
    m_Record->moduleStartup.Register(&ModuleStartup);
    m_Record->moduleShutdown.Register(&ModuleShutdown);
    m_Record->onceAtStart.Register(&FirstAtStart);
    m_Record->onceAtStart.Register(&SecondAtStart);

    RunLifecycleCallbacksOnce(*m_Record, *m_Registry, &RegisterModules);
    // The initializer that ran already does not run again; the start-up and shut-down arrays are
    // the engine's to run.
    const std::vector<std::string> expected = {"register modules", "late initialize", "first at start",
                                               "second at start", "third at start"};
    EXPECT_EQ(s_Calls, expected);
    EXPECT_TRUE(m_Record->started);
    EXPECT_EQ(m_Record->onceAtStart.GetCount(), 3u);

    // Started: nothing at all, not even what was registered since.
    m_Registry->Register(&LateInitialize, nullptr, 0, nullptr);
    m_Record->onceAtStart.Register(&SecondAtStart);
    RunLifecycleCallbacksOnce(*m_Record, *m_Registry, &RegisterModules);
    EXPECT_EQ(s_Calls, expected);
}

TEST_F(LifecycleCallbackArrays, WithoutARegistrationPassTheInitializersStillRun)
{
    m_Registry->Register(&LateInitialize, nullptr, 0, nullptr);
    RunLifecycleCallbacksOnce(*m_Record, *m_Registry, nullptr);
    EXPECT_EQ(s_Calls, std::vector<std::string>{"late initialize"});
    EXPECT_TRUE(m_Record->started);
}

// A module may ask for the record before the runtime starts: it is made then, empty, and the
// initialize pass leaves it as it is.
TEST_F(LifecycleCallbackArrays, TheRecordIsMadeEmptyOnFirstUseAndKeptByTheInitializePass)
{
    RuntimeStatic<LifecycleCallbacks> record(kMemShader, "", "", kRuntimeStaticCreateOnFirstUse, 16);
    record.Register(*m_Registry, 0);
    EXPECT_FALSE(record.IsCreated());
    LifecycleCallbacks* early = record.Get();
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(early) % 16, 0u);
    early->moduleStartup.Register(&ModuleStartup);
    m_Registry->RunInitializeCallbacks();
    EXPECT_EQ(record.Get(), early);
    EXPECT_EQ(early->moduleStartup.GetCount(), 1u);

    // A record made again after a clean-up starts empty, whatever its memory held.
    early->started = true;
    early->onceAtStart.Register(&SecondAtStart);
    m_Registry->RunCleanupCallbacks();
    EXPECT_FALSE(record.IsCreated());
    const LifecycleCallbacks& fresh = *record;
    EXPECT_FALSE(fresh.started);
    EXPECT_EQ(fresh.moduleStartup.GetCount(), 0u);
    EXPECT_EQ(fresh.moduleUnused.GetCount(), 0u);
    EXPECT_EQ(fresh.moduleShutdown.GetCount(), 0u);
    EXPECT_EQ(fresh.onceAtStart.GetCount(), 0u);
    record.Destroy();
}

TEST(LifecycleCallbacks, TheProcessHasOneRecord)
{
    LifecycleCallbacks& record = GetLifecycleCallbacks();
    EXPECT_EQ(&GetLifecycleCallbacks(), &record);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&record) % 16, 0u);
}
