#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/RegisterAllClasses.h"

#include <gtest/gtest.h>

namespace
{
// The engine's classes, registered once for the suite.
class LoadingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
    }
    void TearDown() override { RunClassCleanupCallbacks(); }
};

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new LoadingEnvironment);
} // namespace
