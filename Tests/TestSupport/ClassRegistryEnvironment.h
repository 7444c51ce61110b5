#pragma once

// Every engine class registered and the class registry initialised, once for a test program; no
// class init callbacks and no message tables (EngineClassesEnvironment.h sets those up too).
//
//   [[maybe_unused]] testing::Environment* const s_Environment =
//       testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

class ClassRegistryEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
    }
};
