#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/SpriteRendererQuery.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using UI::RectTransform;

namespace stored
{
// A rect transform as data written before the anchored position was renamed stores it.
class RectTransform : public Transform
{
    // Shares its name and id 224 with the live class, so the data it writes counts as a rect
    // transform's. The stored namespace is what keeps the two C++ types apart.
    MIREL_DECLARE_OBJECT_CLASS(RectTransform, Transform, 224)

public:
    explicit RectTransform(MemoryLabel label) : Transform(label) {}
    // The stored-form test expects exactly these five vectors back after reading, so a change here
    // needs the same change there.
    Vector2f anchorMin{0.0f, 0.25f};
    Vector2f anchorMax{1.0f, 0.75f};
    Vector2f position{7.0f, -8.0f};
    Vector2f sizeDelta{30.0f, 40.0f};
    Vector2f pivot{0.0f, 1.0f};
};

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    // The base's fields go first, then the five vectors in the live class's order. A plain binary
    // read takes values by place and not by name, so moving a line here would put values into the
    // wrong members.
    Super::Transfer(transfer);
    transfer.Transfer(anchorMin, "m_AnchorMin");
    transfer.Transfer(anchorMax, "m_AnchorMax");
    // The one name that differs from the live class, which stores this field as
    // m_AnchoredPosition. A converting read has to map the old name onto the new one.
    transfer.Transfer(position, "m_Position");
    transfer.Transfer(sizeDelta, "m_SizeDelta");
    transfer.Transfer(pivot, "m_Pivot");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(RectTransform)
} // namespace stored

namespace
{
constexpr ClassID kCanvasId = 223;
constexpr ClassID kSpriteRendererId = 212;

// A component that answers as an instance of a class without a C++ type of its own.
template <ClassID kId>
class StandIn : public Component
{
public:
    explicit StandIn(MemoryLabel label) : Component(label) {}
    // Code that asks for the class id sees kId, while a dynamic_cast still finds only a Component.
    ClassID GetDynamicClassID() const override { return kId; }
};

template <ClassID kId>
Object* ProduceStandIn(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(StandIn<kId>, label, label);
}

// A sprite renderer as far as the rect transform asks: a renderer answering as the sprite
// renderer's class, so that the renderer's own message handlers find a renderer.
class SpriteRendererStandIn : public Renderer
{
public:
    explicit SpriteRendererStandIn(MemoryLabel label) : Renderer(label, kRendererSprite) {}
    ClassID GetDynamicClassID() const override { return kSpriteRendererId; }
    void Render(int32_t, const ShaderChannelBindings&) override {}
    void UpdateLocalBounds() override {}
};

// Answers for the stand-in sprite renderers with the sprite the test set.
class FakeSprites : public ISpriteRendererQuery
{
public:
    // The component asked about is ignored, so the answer is the same for whichever renderer is
    // passed. Without a sprite, out is left untouched and only the return value counts.
    bool GetSprite(const Component&, SpriteRendererSprite& out) override
    {
        if (!hasSprite)
            return false;
        out = sprite;
        return true;
    }
    bool hasSprite = false;
    SpriteRendererSprite sprite;
};

void ExpectRect(const Rectf& actual, const Rectf& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.width, expected.width, 1e-4f);
    EXPECT_NEAR(actual.height, expected.height, 1e-4f);
}

// Keeps the deliveries in the order they were sent, so a comparison with an expected list also
// checks who heard first.
std::vector<TransformDelivery> Only(const std::vector<TransformDelivery>& deliveries, const char* message)
{
    std::vector<TransformDelivery> kept;
    for (const TransformDelivery& d : deliveries)
    {
        if (d.message == message)
            kept.push_back(d);
    }
    return kept;
}

class RectTransformTest : public TransformTest
{
protected:
    // A root rect transform of that size, so that its rectangle is the size around its pivot.
    RectTransform& MakeSized(float width, float height)
    {
        RectTransform& root = MakeRect();
        root.SetSizeDelta(Vector2f(width, height));
        // Drops the messages caused by the sizing, which would otherwise show up in the test's own
        // expectations.
        TakeDeliveries();
        return root;
    }
    // With anchors at opposite corners the size is the parent's plus the size delta: in a 200 x
    // 100 parent, a delta of (-20, -20) gives 180 x 80. The default delta of zero follows the
    // parent exactly. Deliveries pending from before the call are dropped too.
    RectTransform& MakeStretched(Transform& parent, const Vector2f& sizeDelta = Vector2f())
    {
        RectTransform& rect = MakeRect(&parent);
        rect.SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect.SetAnchorMax(Vector2f(1.0f, 1.0f));
        rect.SetSizeDelta(sizeDelta);
        TakeDeliveries();
        return rect;
    }
};
} // namespace

TEST_F(RectTransformTest, PlacesItsRectangleInsideTheParents)
{
    RectTransform& parent = MakeSized(200.0f, 100.0f);
    // The rectangle is relative to the pivot, here the centre, so its corner is at -0.5 * 200 =
    // -100 and -0.5 * 100 = -50.
    ExpectRect(parent.GetRect(), Rectf(-100.0f, -50.0f, 200.0f, 100.0f));

    RectTransform& child = MakeRect(&parent);
    // Depth has no part in the rectangle, so the z of 3 must survive the layout that derives x and
    // y.
    child.SetLocalPosition(Vector3f(0.0f, 0.0f, 3.0f));
    ExpectRect(child.GetRect(), Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    ExpectNear(child.GetLocalPosition(), Vector3f(0.0f, 0.0f, 3.0f));

    // Stretched over the whole parent, the rectangle is the parent's size whatever that is.
    RectTransform& stretched = MakeStretched(parent);
    for (const Vector2f size :
         {Vector2f(200.0f, 100.0f), Vector2f(640.0f, 480.0f), Vector2f(1.0f, 3.0f), Vector2f(0.5f, 1e4f)})
    {
        parent.SetSizeDelta(size);
        const Rectf rect = stretched.GetRect();
        // The tolerance is wider than in ExpectRect because neighbouring floats near 1e4 are
        // already about 0.00098 apart, so one rounding step has to fit.
        EXPECT_NEAR(rect.width, size.x, 1e-3f) << size.x;
        EXPECT_NEAR(rect.height, size.y, 1e-3f) << size.y;
    }

    // A pivot and anchors off the centre: the local position is the pivot's place in the parent.
    parent.SetSizeDelta(Vector2f(200.0f, 100.0f));
    RectTransform& corner = MakeRect(&parent);
    corner.SetAnchorMin(Vector2f(0.0f, 0.0f));
    corner.SetAnchorMax(Vector2f(0.0f, 0.0f));
    corner.SetPivot(Vector2f(0.0f, 1.0f));
    corner.SetSizeDelta(Vector2f(20.0f, 10.0f));
    corner.SetAnchoredPosition(Vector2f(5.0f, 6.0f));
    // With the pivot at the left and top edges, the rectangle starts at x = 0 and reaches down by
    // its height, to y = -10.
    ExpectRect(corner.GetRect(), Rectf(0.0f, -10.0f, 20.0f, 10.0f));
    // The parent spans -100 to 100 and -50 to 50, so both anchors sit at (-100, -50). Adding the
    // anchored position (5, 6) gives (-95, -44).
    ExpectNear(corner.GetLocalPosition(), Vector3f(-95.0f, -44.0f, 0.0f));
}

TEST_F(RectTransformTest, ValuesWithinTheToleranceChangeNothingAndSendNothing)
{
    struct Case
    {
        Vector2f current;
        Vector2f next;
        bool changes;
    };
    // Near 10 a relative tolerance of 1e-6 would allow only 1e-5, yet the first row's step of 7e-5
    // is ignored. A fixed floor therefore holds for small values, lying between 7.9e-5 and 1e-4 by
    // these rows.
    const Case cases[] = {
        {{10.0f, 10.0f}, {10.00007f, 9.99993f}, false},
        {{10.0f, 10.0f}, {10.0001f, 10.0f}, true},
        {{0.0f, 0.0f}, {7.9e-5f, -7.9e-5f}, false},
        // Large values compare relatively: 1e-6 of a million is 1.
        {{1e6f, 0.0f}, {1e6f + 0.5f, 0.0f}, false},
        {{1e6f, 0.0f}, {1e6f + 2.0f, 0.0f}, true},
    };
    RectTransform& parent = MakeSized(200.0f, 100.0f);
    RectTransform& rect = MakeRect(&parent);
    for (const Case& c : cases)
    {
        rect.SetAnchoredPosition(c.current);
        TakeDeliveries();
        rect.SetAnchoredPosition(c.next);
        const Vector2f expected = c.changes ? c.next : c.current;
        // Compared exactly, since an ignored value must leave the old one untouched. If it crept
        // in, many tiny steps could add up to a move without a message.
        EXPECT_EQ(rect.GetAnchoredPosition(), expected) << c.next.x;
        EXPECT_EQ(TakeDeliveries().empty(), !c.changes) << c.next.x;
    }
}

TEST_F(RectTransformTest, ScriptMovesCarryTheAnchoredPositionLayoutMovesDoNot)
{
    RectTransform& parent = MakeSized(200.0f, 100.0f);
    RectTransform& rect = MakeRect(&parent);
    rect.SetAnchoredPosition(Vector2f(10.0f, 20.0f));
    TakeDeliveries();

    rect.SetLocalPosition(rect.GetLocalPosition() + Vector3f(5.0f, -3.0f, 0.0f));
    // The move is added to the anchored position: 10 + 5 = 15 and 20 - 3 = 17. Anchors and pivot
    // are centred, so the local position has the same numbers.
    EXPECT_NEAR(rect.GetAnchoredPosition().x, 15.0f, 1e-4f);
    EXPECT_NEAR(rect.GetAnchoredPosition().y, 17.0f, 1e-4f);
    ExpectNear(rect.GetLocalPosition(), Vector3f(15.0f, 17.0f, 0.0f));
    EXPECT_EQ(Only(TakeDeliveries(), "OnTransformChanged"), (std::vector<TransformDelivery>{Changed(rect, 0x01)}));

    // Moves reported as layout (0x40) or sibling-order (0x80) changes leave it.
    for (uint32_t mask : {0x41u, 0x81u})
    {
        // The silent move sends nothing itself but leaves its position bit pending. The next line
        // passes only 0x40 or 0x80, and the delivered mask is still 0x41 or 0x81 because the
        // pending bit is merged in on sending.
        rect.SetLocalPositionSilently(rect.GetLocalPosition() + Vector3f(1.0f, 1.0f, 0.0f));
        rect.SendTransformChanged(mask & ~uint32_t(kPositionChanged));
        EXPECT_NEAR(rect.GetAnchoredPosition().x, 15.0f, 1e-4f) << mask;
        EXPECT_NEAR(rect.GetAnchoredPosition().y, 17.0f, 1e-4f) << mask;
        EXPECT_EQ(Only(TakeDeliveries(), "OnTransformChanged"),
                  (std::vector<TransformDelivery>{Changed(rect, int32_t(mask))}));
    }
}

TEST_F(RectTransformTest, ChangedDescendantsHearOfTheirNewSizeBeforeTheParent)
{
    RectTransform& root = MakeSized(200.0f, 100.0f);
    RectTransform& stretched = MakeStretched(root, Vector2f(-20.0f, -20.0f));
    RectTransform& inner = MakeStretched(stretched);
    RectTransform& fixed = MakeRect(&root);
    RectTransform& underFixed = MakeStretched(fixed);
    Transform& plain = Make(&stretched);
    RectTransform& underPlain = MakeStretched(plain);
    TakeDeliveries();

    root.SetSizeDelta(Vector2f(300.0f, 120.0f));
    // Children come before their parent, so the root hears last, when its descendants have their
    // new sizes. The fixed child, the rect below it and the one below the plain transform are
    // missing because their sizes did not change.
    EXPECT_EQ(Only(TakeDeliveries(), "OnRectTransformDimensionsChange"),
              (std::vector<TransformDelivery>{DimensionsChanged(inner), DimensionsChanged(stretched),
                                              DimensionsChanged(root)}));
    // The root's 300 x 120 less 20 each way gives 280 x 100, which inner fills completely. Centred
    // on its pivot, it starts at (-140, -50).
    ExpectRect(inner.GetRect(), Rectf(-140.0f, -50.0f, 280.0f, 100.0f));
    // A fixed-size child keeps its rectangle, and so does everything below it and below a plain
    // transform.
    ExpectRect(fixed.GetRect(), Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    ExpectRect(underFixed.GetRect(), Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    // A plain transform has no rectangle to stretch over, so with a zero size delta the result is
    // empty instead of taking the size of the rect further up.
    ExpectRect(underPlain.GetRect(), Rectf(0.0f, 0.0f, 0.0f, 0.0f));

    // An unchanged size sends nothing at all.
    root.SetSizeDelta(Vector2f(300.0f, 120.0f));
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST_F(RectTransformTest, KeepRectReParentingKeepsTheSizeAndTheWorldPosition)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        // Moves the rect to no parent at all. The rotation then goes on the old parent as well, so
        // that leaving it has a turn to carry over.
        bool toRoot;
    };
    const Quaternionf turned = EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.5f));
    const Case cases[] = {
        {"plain", Vector3f(30.0f, -10.0f, 0.0f), Quaternionf::identity(), Vector3f::one(), false},
        {"turned and scaled", Vector3f(-5.0f, 8.0f, 2.0f), turned, Vector3f(2.0f, 0.5f, 1.0f), false},
        // Out of a turned parent to the root: the rect transform itself is turned then.
        {"root", Vector3f(4.0f, 4.0f, 0.0f), turned, Vector3f::one(), true},
    };
    for (const Case& c : cases)
    {
        RectTransform& from = MakeSized(200.0f, 100.0f);
        from.SetLocalTRS(Vector3f(1.0f, 2.0f, 0.0f), c.toRoot ? c.rotation : Quaternionf::identity(), Vector3f::one());
        RectTransform& to = MakeSized(400.0f, 300.0f);
        to.SetLocalTRS(c.position, c.rotation, c.scale);
        // Its size is 200 - 20 = 180 by 100 - 10 = 90, and this is what must survive the move.
        RectTransform& rect = MakeStretched(from, Vector2f(-20.0f, -10.0f));
        rect.SetAnchoredPosition(Vector2f(5.0f, 7.0f));
        const Rectf before = rect.GetRect();
        const Vector3f world = rect.GetPosition();

        // Keeping the world position alone is not enough for a stretched rect: with the same
        // anchors and size delta, its width under the 400-wide parent would become 400 - 20 = 380
        // instead of 180.
        ASSERT_TRUE(rect.SetParent(c.toRoot ? nullptr : &to, kWorldPositionStays)) << c.name;
        const Rectf after = rect.GetRect();
        EXPECT_NEAR(after.width, before.width, 1e-3f) << c.name;
        EXPECT_NEAR(after.height, before.height, 1e-3f) << c.name;
        ExpectNear(rect.GetPosition(), world, 1e-3f);
        rect.SetParent(nullptr, kLocalPositionStays);
    }
}

TEST_F(RectTransformTest, ResetTakesTheSizeAndPivotOfTheSpriteRenderersSprite)
{
    FakeSprites sprites;
    // The query is held globally and points to a local object, so it has to be cleared again
    // before this test returns.
    SetSpriteRendererQuery(&sprites);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        bool hasSprite;
        float pixelsPerUnit;
        Vector2f size;
        Vector2f pivot;
    };
    // A usable sprite gives its pixel size over the pixels per unit: 64 / 100 = 0.64 and 32 / 100
    // = 0.32. A renderer without a sprite gives 1 x 1, which is not the same as the 100 x 100
    // default kept for a bad divisor.
    const Case cases[] = {
        {true, 100.0f, {0.64f, 0.32f}, {0.5f, 0.5f}},
        {false, 0.0f, {1.0f, 1.0f}, {0.5f, 0.5f}},
        // Without a usable divisor the defaults stay.
        {true, 0.0f, {100.0f, 100.0f}, {0.5f, 0.5f}},
        {true, -100.0f, {100.0f, 100.0f}, {0.5f, 0.5f}},
        {true, nan, {100.0f, 100.0f}, {0.5f, 0.5f}},
        {true, infinity, {100.0f, 100.0f}, {0.5f, 0.5f}},
    };
    RectTransform& rect = MakeRect();
    // One renderer serves all cases, attached and detached in turn. The test owns it and destroys
    // it at the end.
    auto* renderer = MIREL_NEW(SpriteRendererStandIn, kMemBaseObject, kMemBaseObject);
    Object::AssignNewInstanceId(*renderer);
    for (const Case& c : cases)
    {
        // No sprite renderer yet: nothing changes.
        rect.ResetToDefaults();
        rect.SetSizeDelta(Vector2f(3.0f, 4.0f));
        rect.Reset();
        EXPECT_EQ(rect.GetSizeDelta(), Vector2f(3.0f, 4.0f));

        rect.GetGameObject().AddComponentInternal(*renderer);
        sprites.hasSprite = c.hasSprite;
        sprites.sprite.rectWidth = 64.0f;
        sprites.sprite.rectHeight = 32.0f;
        sprites.sprite.pixelsPerUnit = c.pixelsPerUnit;
        sprites.sprite.boundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
        sprites.sprite.boundsExtent = Vector3f(0.32f, 0.16f, 0.0f);
        // Removes the 3 x 4 set above. Otherwise the rows that expect the defaults to stay would
        // find that size.
        rect.ResetToDefaults();
        rect.Reset();
        EXPECT_NEAR(rect.GetSizeDelta().x, c.size.x, 1e-6f) << c.pixelsPerUnit;
        EXPECT_NEAR(rect.GetSizeDelta().y, c.size.y, 1e-6f) << c.pixelsPerUnit;
        EXPECT_EQ(rect.GetPivot(), c.pivot) << c.pixelsPerUnit;
        // Takes the renderer off without destroying it, so the next round again starts with no
        // sprite renderer and can attach the same object.
        rect.GetGameObject().RemoveComponentAtIndex(rect.GetGameObject().GetComponentIndex(renderer));
    }

    // A sprite whose bounds sit off centre moves the pivot with them.
    rect.GetGameObject().AddComponentInternal(*renderer);
    sprites.hasSprite = true;
    sprites.sprite.pixelsPerUnit = 100.0f;
    sprites.sprite.boundsCenter = Vector3f(0.16f, 0.0f, 0.0f);
    rect.Reset();
    // The bounds are 0.64 wide and run from 0.16 - 0.32 = -0.16, so the sprite's origin lies 0.16
    // from the left edge: 0.16 / 0.64 = 0.25.
    EXPECT_NEAR(rect.GetPivot().x, 0.25f, 1e-5f);
    EXPECT_NEAR(rect.GetPivot().y, 0.5f, 1e-5f);
    rect.GetGameObject().RemoveComponentAtIndex(rect.GetGameObject().GetComponentIndex(renderer));
    // Destroyed only after it has left the game object, which would otherwise still list it.
    DestroySingleObject(renderer);
    SetSpriteRendererQuery(nullptr);
}

TEST_F(RectTransformTest, StoredFormFollowsTheTransformsAndReadsTheOldFieldName)
{
    RectTransform& rect = MakeRect();
    const TypeTree tree = ObjectTransferTesting::BuildTree(rect, sizeof(RectTransform));
    const std::string dump = Dump(tree, "meta");
    const size_t tail = dump.find("  Vector2f m_AnchorMin");
    // Stops here if the field is absent, since substr throws when given npos.
    ASSERT_NE(tail, std::string::npos) << dump;
    EXPECT_NE(dump.find("  vector m_Children"), std::string::npos);
    std::string expected;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
        expected += std::string("  Vector2f ") + name + " 0x200000\n    float x 0x0\n    float y 0x0\n";
    // Compares everything from the first anchor to the end, so an extra, missing or reordered
    // field fails. It also means m_Children, found above, can only stand before the rect's own
    // fields.
    EXPECT_EQ(dump.substr(tail), expected);

    // Binary round trip, then data that still calls the anchored position "m_Position".
    stored::RectTransform old(kMemTransform);
    RectTransform copy(kMemTransform);
    for (bool converting : {false, true})
    {
        // Clears what the first pass read, so that the converting pass cannot succeed on leftover
        // values.
        copy.ResetToDefaults();
        ObjectTransferTesting::Read(copy, old, sizeof(old), converting);
        EXPECT_EQ(copy.GetAnchorMin(), Vector2f(0.0f, 0.25f)) << converting;
        EXPECT_EQ(copy.GetAnchorMax(), Vector2f(1.0f, 0.75f)) << converting;
        EXPECT_EQ(copy.GetAnchoredPosition(), Vector2f(7.0f, -8.0f)) << converting;
        EXPECT_EQ(copy.GetSizeDelta(), Vector2f(30.0f, 40.0f)) << converting;
        EXPECT_EQ(copy.GetPivot(), Vector2f(0.0f, 1.0f)) << converting;
    }
}

TEST_F(RectTransformTest, LoadedValuesThatAreNotFiniteBecomeZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    stored::RectTransform old(kMemTransform);
    // Four of the vectors pair one bad component with a finite one, to show that the repair works
    // by component: (nan, 0.25) becomes (0, 0.25), not (0, 0).
    old.anchorMin = Vector2f(nan, 0.25f);
    old.anchorMax = Vector2f(1.0f, -infinity);
    old.position = Vector2f(infinity, 2.0f);
    old.sizeDelta = Vector2f(3.0f, nan);
    old.pivot = Vector2f(nan, nan);
    RectTransform rect(kMemTransform);
    ObjectTransferTesting::Read(rect, old, sizeof(old), false);
    // The repair belongs to the consistency check, so it is run after the read and before the
    // values are compared.
    rect.CheckConsistency();
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.0f, 0.25f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(1.0f, 0.0f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0.0f, 2.0f));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(3.0f, 0.0f));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.0f, 0.0f));
}

TEST(RectTransformComponent, ACanvasSwapsInARectTransform)
{
    const ObjectFactory previous = SetClassFactory(kCanvasId, &ProduceStandIn<kCanvasId>);
    GameObject& gameObject = CreateGameObject("Canvas", "Transform", nullptr);
    ASSERT_NE(AddComponent(gameObject, kCanvasId), nullptr);
    // Still two components: the rect transform takes the plain transform's place at index 0 and is
    // not added beside it. A pointer to the old transform must not be used after the canvas is
    // added.
    ASSERT_EQ(gameObject.GetComponentCount(), 2);
    EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(0), RectTransform::kClassID);
    auto* rect = dynamic_cast<RectTransform*>(gameObject.GetTransformPtr());
    ASSERT_NE(rect, nullptr);
    ExpectRect(rect->GetRect(), Rectf(-50.0f, -50.0f, 100.0f, 100.0f));
    DestroyObjectHighLevel(&gameObject);
    SetClassFactory(kCanvasId, previous);
}

TEST_F(RectTransformTest, RemovingTellsTheWholeSubtree)
{
    RectTransform& rect = MakeRect();
    Transform& child = Make(&rect);
    Transform& grandchild = Make(&child);
    rect.DeactivateComponent(1);
    // Here the top of the tree hears first, the reverse of the order for size changes, and plain
    // transforms below the rect are told as well.
    EXPECT_EQ(TakeDeliveries(),
              (std::vector<TransformDelivery>{{rect.GetGameObjectPtr(), "OnRectTransformRemoved", -1},
                                              {child.GetGameObjectPtr(), "OnRectTransformRemoved", -1},
                                              {grandchild.GetGameObjectPtr(), "OnRectTransformRemoved", -1}}));
    // Deactivating the game object is not a removal.
    rect.DeactivateComponent(0);
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST_F(RectTransformTest, AnUnchangedAnchoredPositionEveryFrameSendsAndAllocatesNothing)
{
    RectTransform& parent = MakeSized(200.0f, 100.0f);
    RectTransform& rect = MakeStretched(parent);
    rect.SetAnchoredPosition(Vector2f(3.0f, 4.0f));
    TakeDeliveries();
    // Counted only after the first set, so the cost of a real change stays out. The deliveries are
    // read after the count is compared, so reading them cannot affect it.
    const uint64_t before = GetThreadAllocationCount();
    for (int frame = 0; frame < 100; ++frame)
        rect.SetAnchoredPosition(Vector2f(3.0f, 4.0f));
    EXPECT_EQ(GetThreadAllocationCount() - before, 0u);
    EXPECT_TRUE(TakeDeliveries().empty());
}

TEST_F(RectTransformTest, GameObjectsWithoutAListenerAreNotToldOfNewSizes)
{
    RectTransform& root = MakeSized(200.0f, 100.0f);
    RectTransform& quiet = MakeStretched(root);
    // Index 0 is the transform, so this removes the component that listens for messages and leaves
    // the rect in place.
    quiet.GetGameObject().RemoveComponentAtIndex(1);
    RectTransform& inner = MakeStretched(quiet);
    root.SetSizeDelta(Vector2f(300.0f, 100.0f));
    // Only the object without a listener is passed over. The walk still goes through it to inner,
    // and its own rectangle still grows to 300.
    EXPECT_EQ(Only(TakeDeliveries(), "OnRectTransformDimensionsChange"),
              (std::vector<TransformDelivery>{DimensionsChanged(inner), DimensionsChanged(root)}));
    EXPECT_NEAR(quiet.GetRect().width, 300.0f, 1e-4f);
}
