/*
 * Checks that a contract class can be found by namespace and name in its own image, what the two
 * state queries answer for null, and how long a steady frame lasts.
 */
#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;

class OperationTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(OperationTest, TheContractIsRegisteredInTheGameAssembly)
{
    SR::RuntimeClass* operation = SR::RuntimeApiFindClass(SR::RuntimeApiClassGetImage(Tarnwell::IOperation::StaticClass()),
                                                      "Tarnwell", "IOperation");
    EXPECT_EQ(operation, Tarnwell::IOperation::StaticClass());
    // A null operation counts as finished but not as completed, so the two queries cannot stand in
    // for each other.
    EXPECT_TRUE(Tarnwell::IsFinished(nullptr));
    EXPECT_FALSE(Tarnwell::IsCompleted(nullptr));
}

TEST_F(OperationTest, SteadyFramesTakeASixtiethOfASecond)
{
    // The first frame after start-up is skipped by the clock, the second catches up.
    Frames(3);
    EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 1.0f / 60.0f);
}
} // namespace
