/*
 * Builds small hierarchies of named transforms and checks searching, re-parenting and path
 * building on them. Make creates each node under an optional parent, and the order of the calls
 * sets the order of the children, which the search results depend on. One test changes the
 * hierarchy from inside the search callback to show that the search copes with it.
 */
#include "Game/Framework/Utilities/Scene/TransformHelpers.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Transform;
using SR::Ref;
using System::String;
using Tarnwell::TransformHelpers;

class TransformHelpersTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    Ref<Transform> Make(const char* name, const Ref<Transform>& parent = nullptr)
    {
        return MakeGameObject(name, parent.IsNull() ? nullptr : parent->get_gameObject())->get_transform();
    }
    // Only for failure messages, where the search may have found nothing.
    static std::string NameOf(const Ref<Transform>& transform)
    {
        return transform == nullptr ? "none" : transform->get_name()->ToUTF8();
    }
};

// The two nodes called "target" tell the search orders apart. The recursive search goes down into
// "first" before it looks at the next child of the root, so it finds the grandchild; the flat
// search sees direct children only and finds the second one.
TEST_F(TransformHelpersTest, FindsByNameDepthFirstEachChildBeforeItsChildren)
{
    // root -> first -> target (grandchild), root -> target (second child), root -> other -> deep
    Ref<Transform> root = Make("root");
    Ref<Transform> first = Make("first", root);
    Ref<Transform> grandchild = Make("target", first);
    Ref<Transform> second = Make("target", root);
    Ref<Transform> other = Make("other", root);
    // Not kept in a variable; the table reaches it as the first child of "other".
    Make("deep", other);
    struct Case
    {
        const char* name;
        bool recursive;
        Ref<Transform> expected;
    };
    // Names must match in case too, so "TARGET" finds nothing.
    const Case cases[] = {
        {"target", true, grandchild},       {"target", false, second}, {"deep", false, nullptr},
        {"deep", true, other->GetChild(0)}, {"root", true, nullptr}, // the root itself is never tested
        {"TARGET", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.recursive ? " recursive" : ""));
        Ref<Transform> found = TransformHelpers::FindChildByName(root, String::New(c.name), c.recursive);
        EXPECT_EQ(found.Get(), c.expected.Get()) << NameOf(found);
    }
}

TEST_F(TransformHelpersTest, ATestThatMovesChildrenSeesTheCountAfresh)
{
    Ref<Transform> root = Make("root");
    Make("a", root);
    Make("b", root);
    Ref<Transform> elsewhere = Make("elsewhere");
    // Each tested child leaves the root: a count read once would step past the end.
    Ref<Tarnwell::TransformTest> test(Tarnwell::TransformTest::FromLambda([elsewhere](Ref<Transform> child) {
        // With two children, "a" is tested at index 0 and leaves, so the count drops to 1. Index 1
        // is then past the end and the search stops without testing "b", which is why each parent
        // ends up with one child. Returning false keeps the search going.
        child->SetParent(elsewhere, true);
        return false;
    }));
    EXPECT_EQ(TransformHelpers::FindChild(root, test, false), nullptr);
    EXPECT_EQ(elsewhere->get_childCount(), 1);
    EXPECT_EQ(root->get_childCount(), 1);
}

TEST_F(TransformHelpersTest, MissingArgumentsRaiseNullReference)
{
    Ref<Transform> root = Make("root");
    // The root has no children, so the missing test is noticed before any child would need it.
    EXPECT_THROW(TransformHelpers::FindChild(root, nullptr, true), SR::ManagedException);
    EXPECT_THROW(TransformHelpers::FindChildByName(nullptr, String::New("x"), true), SR::ManagedException);
    EXPECT_THROW(TransformHelpers::NamePath(nullptr), SR::ManagedException);
    EXPECT_THROW(TransformHelpers::SetParentKeepScale(nullptr, root), SR::ManagedException);
}

// World scale is the local scale times that of the parents. Under "scaled" the part has 1 x 2 = 2;
// under "plain" it has 1 x 1 = 1. Keeping the world size would have needed a local scale of 2.
TEST_F(TransformHelpersTest, MovingKeepsTheLocalScaleSoTheWorldSizeFollowsTheParent)
{
    Ref<Transform> scaled = Make("scaled");
    scaled->set_localScale(ME::Vector3{2.0f, 2.0f, 2.0f});
    Ref<Transform> plain = Make("plain");
    Ref<Transform> part = Make("part", scaled);
    part->set_localScale(ME::Vector3{1.0f, 1.0f, 1.0f});
    // Confirms the starting size, without which the final value of 1 would not prove that anything
    // changed.
    ASSERT_FLOAT_EQ(part->get_lossyScale().x, 2.0f);
    TransformHelpers::SetParentKeepScale(part, plain);
    EXPECT_EQ(part->get_parent().Get(), plain.Get());
    EXPECT_FLOAT_EQ(part->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(part->get_lossyScale().x, 1.0f);
}

TEST_F(TransformHelpersTest, TheNamePathRunsFromTheRoot)
{
    Ref<Transform> root = Make("Bridge");
    Ref<Transform> deck = Make("Deck", root);
    Ref<Transform> beam = Make("Beam", deck);
    // The names are gathered from the given transform up to the root but written from the root
    // down, with the separator only between names. A root alone therefore gives just its own name.
    EXPECT_EQ(TransformHelpers::NamePath(beam)->ToUTF8(), "Bridge > Deck > Beam");
    EXPECT_EQ(TransformHelpers::NamePath(root)->ToUTF8(), "Bridge");
}

} // namespace
