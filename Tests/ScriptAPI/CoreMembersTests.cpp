/*
 * Checks starting values and basic behaviour of two script API types: the default UI vertex, and
 * the object stack used by the immediate-mode GUI. Neither test needs a scene or a clock.
 */
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/IMGUI/GUIObjectStack.h"
#include "ScriptAPI/Text/TextGenerator.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using script_api_test::Raised;
using SR::Ref;

TEST(CoreMembersTest, TheSimpleUIVertexFacesTheViewerWhiteWithTheDefaultTangent)
{
    const ME::UIVertex& v = ME::UIVertex::simpleVert;
    // The components are compared as vectors, so a failure prints all of them at once.
    EXPECT_EQ((std::vector<float>{v.position.x, v.position.y, v.position.z}), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ((std::vector<float>{v.normal.x, v.normal.y, v.normal.z}), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ((std::vector<int>{v.color.r, v.color.g, v.color.b, v.color.a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ((std::vector<float>{v.uv0.x, v.uv0.y, v.uv1.x, v.uv1.y}), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<float>{v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w}),
              (std::vector<float>{1, 0, 0, -1}));
    // The default colour and tangent are also checked on their own, apart from the vertex that
    // carries the same values.
    const ME::Color32 white = ME::UIVertex::s_DefaultColor;
    EXPECT_EQ((std::vector<int>{white.r, white.g, white.b, white.a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(ME::UIVertex::s_DefaultTangent.w, -1.0f);
}

TEST(CoreMembersTest, ANewGUIObjectStackIsEmptyAndLastInFirstOut)
{
    Ref<ME::GUIObjectStack> stack(SR::New<ME::GUIObjectStack>());
    EXPECT_EQ(stack->get_Count(), 0);
    // An empty stack raises for both Pop and Peek instead of answering null, which would look the
    // same as a stored null.
    EXPECT_EQ(Raised([&] { stack->Pop(); }), (std::pair<std::string, std::string>{"InvalidOperationException", "Stack empty."}));
    EXPECT_EQ(Raised([&] { stack->Peek(); }).second, "Stack empty.");

    Ref<System::Object> first(System::String::New("first"));
    Ref<System::Object> second(System::String::New("second"));
    // Past the first array's ten places, so the stack grows once.
    for (int i = 0; i < 11; ++i)
        stack->Push(first);
    stack->Push(second);
    stack->Push(nullptr);
    // Eleven times first, then second, then null: null counts as an element.
    EXPECT_EQ(stack->get_Count(), 13);
    EXPECT_TRUE(stack->Contains(nullptr));
    EXPECT_TRUE(stack->Pop().IsNull());
    // Peek leaves the element in place, so the Pop after it returns the same object.
    EXPECT_EQ(stack->Peek().Get(), second.Get());
    EXPECT_EQ(stack->Pop().Get(), second.Get());
    EXPECT_FALSE(stack->Contains(second));
    // This is a new string object with the same text, so a match shows that Contains compares by
    // value and not by identity.
    EXPECT_TRUE(stack->Contains(Ref<System::Object>(System::String::New("first"))));
    stack->Clear();
    EXPECT_EQ(stack->get_Count(), 0);
    // Holds the class to its managed base, so that code expecting a plain Stack can take it.
    EXPECT_EQ(SR::RuntimeApiClassGetParent(ME::GUIObjectStack::StaticClass()), System::Collections::Stack::StaticClass());
}
} // namespace
