#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// The modelling kit's suites: managed arrays made from brace lists and read back into vectors, and
// the headless engine the kit's components run on, which removes the materials a test made.
namespace mesh_test
{
using Mirel::ScriptRuntime::Ref;

template <class T>
Ref<Mirel::ScriptRuntime::ManagedArray<T>> ArrayOf(std::initializer_list<T> values)
{
    Ref<Mirel::ScriptRuntime::ManagedArray<T>> array(Mirel::ScriptRuntime::ManagedArray<T>::New(int32_t(values.size())));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

template <class T>
std::vector<T> VectorOf(const Ref<Mirel::ScriptRuntime::ManagedArray<T>>& array)
{
    return std::vector<T>(array->begin(), array->end());
}

inline void ExpectNear(MirelEngine::Vector2 actual, MirelEngine::Vector2 expected, float eps = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
}

inline void ExpectNear(MirelEngine::Vector3 actual, MirelEngine::Vector3 expected, float eps = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class MeshKitTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    // The materials the test made (the kit's own and the engine's default one that a primitive
    // brings) go before the framework's own tear-down.
    void TearDown() override;
};
} // namespace mesh_test
