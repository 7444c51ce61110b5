/*
 * Checks the boxes that renderers report for their game objects, in world space and in object
 * space, along with the gathering of non-persistent renderers and the upkeep of a LOD group's
 * list. Each test builds its objects through the fixture, sets a drawable's local box by hand and
 * marks it changed before asking for bounds. The fixture destroys whatever it still has on its
 * list, so a test that destroys an object itself must also take it off that list.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Renderers/RendererBounds.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/Renderers/RendererComponentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace RendererTesting
{
namespace
{
// Game objects with a transform and one drawable each, destroyed after the test.
class RendererBoundsTest : public testing::Test
{
protected:
    TestDrawable& Make(const char* name = "drawable")
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(&gameObject);
        // The downcast is unchecked; it holds because the component was requested by
        // TestDrawable's own class ID.
        return *static_cast<TestDrawable*>(AddComponent(gameObject, TestDrawable::kClassID));
    }
    GameObject& MakeBare()
    {
        m_Objects.push_back(&CreateGameObject("bare", "Transform", nullptr));
        return *m_Objects.back();
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Objects)
            DestroyObjectHighLevel(gameObject);
        // Flushing after the destruction, with the deferred renderers included, keeps queued work
        // from reaching the next test.
        Renderer::UpdateAllSceneMemberships(true);
    }

    std::vector<GameObject*> m_Objects;
};

void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent, const char* what)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(box.m_Center[axis], center[axis], 1e-5f) << what << " axis " << axis;
        EXPECT_NEAR(box.m_Extent[axis], extent[axis], 1e-5f) << what << " axis " << axis;
    }
}
} // namespace

TEST_F(RendererBoundsTest, WorldBoundsOfTheRendererOrAZeroBox)
{
    TestDrawable& drawable = Make();
    drawable.localBounds = AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    // With neither rotation nor scale the position is simply added: centre (1, 0, 0) becomes (11,
    // -4, 2) and the extent stays as it is.
    drawable.GetGameObject().GetTransform().SetPosition(Vector3f(10, -4, 2));
    drawable.MarkTransformDirty();
    AABB box;
    ASSERT_TRUE(Renderer::GetBounds(drawable.GetGameObject(), box));
    ExpectBox(box, Vector3f(11, -4, 2), Vector3f(1, 2, 3), "world");

    // Filled with fives first, so the zeros below prove that the failing call wrote the box.
    box = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
    EXPECT_FALSE(Renderer::GetBounds(MakeBare(), box)) << "no renderer";
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));

    drawable.localBounds = AABB(Vector3f(3, 3, 3), Vector3f(0, 0, 0));
    // Assigning localBounds tells the renderer nothing, so this call has to come before the next
    // query. A zero extent counts as empty even with the centre at (3, 3, 3).
    drawable.TransformChanged();
    box = AABB(Vector3f(5, 5, 5), Vector3f(5, 5, 5));
    EXPECT_FALSE(Renderer::GetBounds(drawable.GetGameObject(), box)) << "empty box";
    EXPECT_EQ(box.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

// Guards against deriving the answer from the world box. Scaled by 2 and turned, the x extent of
// that box is (2 + 4) * 0.7071, about 4.24; turned back and unscaled it would give 3 instead of 1.
TEST_F(RendererBoundsTest, ObjectSpaceBoundsOfARotatedRendererStayTight)
{
    TestDrawable& drawable = Make();
    drawable.localBounds = AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 3));
    Transform& transform = drawable.GetGameObject().GetTransform();
    transform.SetPosition(Vector3f(5, 0, 0));
    // An eighth of a turn about z: the world box is wider than the local one.
    transform.SetRotation(Quaternionf(0.0f, 0.0f, 0.38268343f, 0.92387953f));
    transform.SetLocalScale(Vector3f(2, 2, 2));
    drawable.MarkTransformDirty();

    AABB box;
    ASSERT_TRUE(GetRendererBoundsInObjectSpace(drawable.GetGameObject(), box));
    ExpectBox(box, Vector3f(0, 1, 0), Vector3f(1, 2, 3), "object space");
    // The colliders' road to the same answer.
    LocalBounds local;
    ASSERT_TRUE(CalculateLocalBounds(drawable.GetGameObject(), local));
    ExpectBox(AABB(local.center, local.extent), Vector3f(0, 1, 0), Vector3f(1, 2, 3), "local bounds");

    EXPECT_FALSE(GetRendererBoundsInObjectSpace(MakeBare(), box));
    EXPECT_EQ(box.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(RendererBoundsTest, NonPersistentRenderersKeepDisabledOnesAndLeaveLoadedOnesOut)
{
    TestDrawable& made = Make("made");
    TestDrawable& disabled = Make("disabled");
    TestDrawable& inactive = Make("inactive");
    TestDrawable& loaded = Make("loaded");
    disabled.SetEnabled(false);
    inactive.GetGameObject().SetActive(false);
    loaded.SetIsPersistent(true);

    dynamic_array<Renderer*> found;
    // A null entry placed first shows whether the call appends or clears.
    Renderer* const earlier = nullptr;
    found.push_back(earlier);
    GetNonPersistentRenderers(found);
    // Reset before the first assertion that can leave the test, so teardown meets an ordinary
    // object.
    loaded.SetIsPersistent(false);

    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], earlier) << "appended after what the array held";
    auto holds = [&](Renderer& renderer) { return std::find(found.begin(), found.end(), &renderer) != found.end(); };
    EXPECT_TRUE(holds(made));
    EXPECT_TRUE(holds(disabled));
    EXPECT_TRUE(holds(inactive));
    EXPECT_FALSE(holds(loaded));
}

TEST_F(RendererBoundsTest, ADestroyedRendererLeavesItsGroup)
{
    TestDrawable& first = Make();
    TestDrawable& second = Make();
    LODGroup group;
    // The link runs both ways: the renderer knows its group and the group lists the renderer.
    for (TestDrawable* drawable : {&first, &second})
    {
        drawable->SetLODGroup(&group);
        group.m_Renderers.push_back(drawable);
    }
    DestroyObjectHighLevel(m_Objects[0]);
    // Already destroyed, so teardown must not find it again.
    m_Objects.erase(m_Objects.begin());
    ASSERT_EQ(group.m_Renderers.size(), 1u);
    EXPECT_EQ(group.m_Renderers[0], static_cast<Renderer*>(&second));
    // The group dies with this scope, before teardown destroys the second drawable, which must not
    // point to it by then.
    second.SetLODGroup(nullptr);
}
} // namespace RendererTesting
