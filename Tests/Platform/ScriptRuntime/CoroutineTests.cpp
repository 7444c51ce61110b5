#include "Tests/Platform/ScriptRuntime/TestScripts.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"

#include <gtest/gtest.h>

using namespace Mirel::ScriptRuntime;
using System::Collections::IEnumerator;

namespace
{
class ScriptRuntimeCoroutines : public testing::Test
{
protected:
    void SetUp() override { TestGame::OpenTestAssembly(); }
};

// A coroutine whose locals hold references across its suspensions.
Ref<IEnumerator> Walk(Ref<TestGame::Mover> mover, int32_t steps)
{
    Ref<System::String> label = System::String::New("step");
    for (int32_t i = 0; i < steps; ++i)
    {
        mover->m_Updates = i;
        co_yield nullptr;
        RuntimeApiCollect(); // the frame and its locals survive a collection
    }
    co_yield label;
    if (mover->m_Speed < 0)
        Raise<System::InvalidOperationException>("negative speed");
}
} // namespace

TEST_F(ScriptRuntimeCoroutines, EnumeratorsStepThroughYieldsAndRaise)
{
    Ref<TestGame::Mover> mover = New<TestGame::Mover>();
    Ref<IEnumerator> walk = Walk(mover, 3);
    EXPECT_EQ(mover->m_Updates, 0); // nothing runs before the first MoveNext
    int steps = 0;
    while (walk->MoveNext())
    {
        if (steps < 3)
        {
            EXPECT_TRUE(walk->get_Current().IsNull());
            EXPECT_EQ(mover->m_Updates, steps);
        }
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(walk->MoveNext());

    // Driven by the engine: the enumerator's own MoveNext, found from the interface method.
    Ref<IEnumerator> second = Walk(mover, 0);
    MethodRecord* moveNext = RuntimeApiObjectGetVirtualMethod(
        second.GetObject(), RuntimeApiClassGetMethodFromName(IEnumerator::StaticClass(), "MoveNext", 0));
    ASSERT_NE(moveNext, nullptr);
    System::Object* more = RuntimeApiInvokeMethod(moveNext, second.GetObject(), nullptr, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(RuntimeApiObjectUnbox(more)));
    System::Object* current = second->get_Current().GetObject();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(static_cast<System::String*>(current)->ToUTF8(), "step");

    // An exception in a step leaves through MoveNext.
    mover->m_Speed = -1.0f;
    System::Object* exception = nullptr;
    RuntimeApiInvokeMethod(moveNext, second.GetObject(), nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(RuntimeApiObjectGetClass(exception), System::InvalidOperationException::StaticClass());
    EXPECT_THROW(second->Reset(), ManagedException);
}
