#include "Game/Framework/Routines/RoutineTask.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace routine_task_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
using System::Collections::IEnumerator;

Ref<IEnumerator> Frames(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        co_yield nullptr;
}

Ref<IEnumerator> Broken(int32_t delay)
{
    for (int32_t i = 0; i < delay; ++i)
        co_yield nullptr;
    SR::Raise<System::InvalidOperationException>("the body broke");
}

// Waits the argument's number of frames.
class FrameTask final : public Tarnwell::RoutineTask
{
    MIREL_CLASS(FrameTask, Tarnwell::RoutineTask, "RoutineTaskTests", "FrameTask")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    Ref<IEnumerator> Execute(int32_t argument) override { return Frames(argument); }
};

// Raises after the argument's number of frames.
class BrokenTask final : public Tarnwell::RoutineTask
{
    MIREL_CLASS(BrokenTask, Tarnwell::RoutineTask, "RoutineTaskTests", "BrokenTask")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    Ref<IEnumerator> Execute(int32_t argument) override { return Broken(argument); }
};

void RegisterRoutineTaskTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FrameTask>(image);
    SR::RegisterClass<BrokenTask>(image);
}

class RoutineTaskTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RoutineTaskTests.dll", &RegisterRoutineTaskTestClasses); }

    template <class Task>
    Ref<Task> MakeTask()
    {
        Ref<Task> task = AddScript<Task>(MakeGameObject("Task"));
        Frames(2); // injected and enabled
        task->add_StateChanged(Ref(Tarnwell::TaskStateHandler::FromLambda(
            [this](int32_t state) { m_States += std::to_string(state); })));
        return task;
    }

    std::string m_States;
};

TEST_F(RoutineTaskTest, ABodyThatEndsAtOnceCompletesInsideRun)
{
    Ref<FrameTask> task = MakeTask<FrameTask>();
    task->Run(0, nullptr);
    EXPECT_EQ(m_States, "12");
    ASSERT_FALSE(task->get_Routine().IsNull()); // stored after the start returned
    EXPECT_EQ(task->get_Routine()->get_State(), Tarnwell::OperationState::Completed);
    task->Run(0, nullptr); // a finished task runs again
    EXPECT_EQ(m_States, "1212");
}

TEST_F(RoutineTaskTest, ARunningTaskIsNotRestartedAndStopsBackToIdle)
{
    Ref<FrameTask> task = MakeTask<FrameTask>();
    task->Run(3, nullptr);
    EXPECT_EQ(m_States, "1");
    TakeLog();
    task->Run(3, nullptr);
    EXPECT_NE(TakeLog().find("The task is already running"), std::string::npos);
    EXPECT_EQ(m_States, "1");
    Frames(5);
    EXPECT_EQ(m_States, "12");
    EXPECT_TRUE(task->get_Routine().IsNull());

    task->Run(10, nullptr);
    Frames(2);
    task->Stop();
    EXPECT_EQ(m_States, "1210");
    Frames(12);
    task->Stop(); // the same state again: no event
    EXPECT_EQ(m_States, "1210");
    EXPECT_EQ(task->State(), 0);
}

TEST_F(RoutineTaskTest, AFailedBodyFailsTheTaskAndReleasesItsWaiters)
{
    Ref<BrokenTask> task = MakeTask<BrokenTask>();
    Ref<IEnumerator> wait = Tarnwell::InjectableBehaviour::WaitUntilTaskFinished(Ref<Tarnwell::RoutineTask>(task.Get()));
    task->Run(2, nullptr);
    EXPECT_TRUE(wait->MoveNext());
    TakeLog();
    Frames(4);
    EXPECT_NE(TakeLog().find("the body broke"), std::string::npos);
    EXPECT_EQ(m_States, "13");
    EXPECT_FALSE(wait->MoveNext());
    // Failing at once fails inside Run, and a failed task may run again.
    task->Run(0, nullptr);
    EXPECT_EQ(m_States, "1313");
    EXPECT_TRUE(task->get_Routine().IsNull());
}

TEST_F(RoutineTaskTest, TheOwnerCarriesTheBodyUnlessItIsGone)
{
    Ref<FrameTask> task = MakeTask<FrameTask>();
    Ref<FrameTask> owner = AddScript<FrameTask>(MakeGameObject("Owner"));
    Frames(2);
    task->Run(2, Ref<Tarnwell::InjectableBehaviour>(owner.Get()));
    EXPECT_EQ(task->get_Routine()->get_Owner().Get(), owner.Get());
    Frames(4);
    EXPECT_EQ(m_States, "12");
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(owner->get_gameObject().Get()), false);
    task->Run(2, Ref<Tarnwell::InjectableBehaviour>(owner.Get()));
    EXPECT_EQ(task->get_Routine()->get_Owner().Get(), task.Get());
    Frames(4);
    EXPECT_EQ(m_States, "1212");
}
} // namespace routine_task_test
