#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Mirel::ScriptRuntime::Ref;
using System::String;
using Tarnwell::GameObjectHelpers;

std::string Prefixed(const std::string& name)
{
    return GameObjectHelpers::kRuntimeNamePrefix + name;
}

class RuntimeNames : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(RuntimeNames, ApplyingTheNameDropsTheCloneSuffixAndPrefixesOnce)
{
    struct Case
    {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"Girder(Clone)", Prefixed("Girder")},
        {"Girder", Prefixed("Girder")},
        {Prefixed("Girder"), Prefixed("Girder")},
        {Prefixed("Girder(Clone)"), Prefixed("Girder")},
        // Only one suffix goes, and only at the end.
        {"Girder(Clone)(Clone)", Prefixed("Girder(Clone)")},
        {"(Clone)Girder", Prefixed("(Clone)Girder")},
        {"", Prefixed("")},
    };
    Ref<MirelEngine::GameObject> object = MakeGameObject();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        object->set_name(String::New(c.name.c_str()));
        GameObjectHelpers::ApplyRuntimeName(object);
        EXPECT_EQ(object->get_name()->ToUTF8(), c.expected);
    }
}

TEST_F(RuntimeNames, AnInstantiatedCopyGetsThePrefixAndTheTemplatesName)
{
    Ref<MirelEngine::GameObject> original = MakeGameObject("Anchor");
    Ref<MirelEngine::GameObject> copy = MirelEngine::Object::Instantiate(original);
    ASSERT_EQ(copy->get_name()->ToUTF8(), "Anchor(Clone)");
    EXPECT_EQ(GameObjectHelpers::RuntimeName(copy)->ToUTF8(), Prefixed("Anchor(Clone)"));
    GameObjectHelpers::ApplyRuntimeName(copy);
    EXPECT_EQ(copy->get_name()->ToUTF8(), Prefixed("Anchor"));
    MirelEngine::Object::DestroyImmediate(copy, false);
}

TEST_F(RuntimeNames, WithRuntimePrefixDoesNotLookAtItsText)
{
    EXPECT_EQ(GameObjectHelpers::WithRuntimePrefix(String::New("Host"))->ToUTF8(), Prefixed("Host"));
    EXPECT_EQ(GameObjectHelpers::WithRuntimePrefix(String::New(Prefixed("Host").c_str()))->ToUTF8(),
              Prefixed(Prefixed("Host")));
}
} // namespace
