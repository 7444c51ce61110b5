/*
 * Checks the exact results of the script-facing value types at their edges: rounding, clamping,
 * NaN, touching borders and degenerate input. A test builds a value, calls its free functions or
 * members and compares with a number that can be worked out by hand. Operators are tested apart
 * from the object-equality members, which take a value boxed by RuntimeApiObjectBox, because the
 * two treat NaN differently. Raised runs a lambda and gives the name of the script exception as
 * the first half of a pair. The layer test also installs a global tag manager, which it has to
 * take out again.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/ScriptClock.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Rect.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace value_type_tests
{
namespace
{
using namespace MirelEngine;
using script_api_test::Raised;

void ExpectBytes(const Color32& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    EXPECT_EQ(c.r, r);
    EXPECT_EQ(c.g, g);
    EXPECT_EQ(c.b, b);
    EXPECT_EQ(c.a, a);
}

TEST(ScriptColors, BytesEqualityAndGrey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are clamped to 0..1, scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so
    // 127, while -1 ends at 0 and 2 at 255.
    ExpectBytes(ColorToColor32(Color{1.0f, 0.5f, -1.0f, 2.0f}), 255, 127, 0, 255);
    ExpectBytes(ColorToColor32(ColorYellow()), 255, 235, 4, 255);
    // 0.999 * 255 is about 254.7 and is cut to 254, and a NaN channel has to come out as 0.
    ExpectBytes(ColorToColor32(Color{0.999f, nan, 0.0f, 1.0f}), 254, 0, 0, 255);
    const Color back = Color32ToColor(Color32{255, 0, 128, 255});
    EXPECT_EQ(back.r, 1.0f);
    // The way back divides by 255, so 128 becomes 0.50196 and a byte survives the trip without
    // gaining a fraction.
    EXPECT_FLOAT_EQ(back.b, 0.5019608f);
    // Operator-style equality allows a small difference, here about 1e-6 in alpha.
    EXPECT_TRUE(ColorEquals(Color{0.0f, 0.0f, 0.0f, 1.0f}, Color{0.0f, 0.0f, 0.0f, 1.000001f}));
    const Color withNaN{nan, 0.0f, 0.0f, 1.0f};
    // For colours != is true when a channel is NaN, even against the same object.
    EXPECT_TRUE(withNaN != withNaN);
    EXPECT_NEAR(ColorWhite().ColorGrayscale(), 1.0f, 1e-6f);
    // Alpha takes no part in the maximum: the 5.0 is passed over and green wins.
    EXPECT_EQ((Color{0.2f, 0.9f, 0.4f, 5.0f}.ColorMaxComponent()), 0.9f);
    EXPECT_EQ(ColorWhite().ColorLinear().r, 1.0f);
    // The factor is clamped to 1; unclamped, 3 would give a green of 3.
    EXPECT_EQ(ColorLerp(ColorBlack(), ColorWhite(), 3.0f).g, 1.0f);
}

TEST(ScriptBounds, SizesEncapsulationAndContainment)
{
    // The arguments are centre and full size, so the extents are (1, 2, 3) and the box runs from
    // (0, -1, -2) to (2, 3, 4).
    Bounds b = BoundsCtor(Vector3{1.0f, 1.0f, 1.0f}, Vector3{2.0f, 4.0f, 6.0f});
    EXPECT_EQ(b.BoundsGetExtents().y, 2.0f);
    EXPECT_EQ(b.BoundsGetMin().z, -2.0f);
    // A point exactly on the face x = 2 counts as inside.
    EXPECT_TRUE(b.BoundsContains(Vector3{2.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(b.BoundsContains(Vector3{2.001f, 1.0f, 1.0f}));

    const Bounds before = b;
    // This point already lies within the box, so encapsulating it must not move any side.
    b.BoundsEncapsulatePoint(Vector3{1.5f, 0.0f, 0.0f});
    EXPECT_TRUE(b == before);
    // Growing to x = 5 moves the one side that is too near: x now runs from 0 to 5, and the y
    // range stays as it was.
    b.BoundsEncapsulatePoint(Vector3{5.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(b.BoundsGetMax().x, 5.0f);
    EXPECT_FLOAT_EQ(b.BoundsGetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(b.BoundsGetMax().y, 3.0f);
    EXPECT_TRUE(b.BoundsEqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Bounds::StaticClass(), &b)));
    EXPECT_FALSE(b.BoundsEqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Bounds::StaticClass(), &before)));
}

TEST(ScriptRect, ContainsOverlapsAndEdges)
{
    const Rect r = RectCtor(0.0f, 0.0f, 10.0f, 10.0f);
    // The minimum edges belong to the rectangle and the maximum edges do not, so rectangles laid
    // side by side never both claim a point.
    EXPECT_TRUE(r.RectContains(Vector2{0.0f, 0.0f}));
    EXPECT_FALSE(r.RectContains(Vector2{10.0f, 5.0f}));
    EXPECT_FALSE(r.RectContains(Vector2{5.0f, 10.0f}));
    // The Vector3 form ignores z.
    EXPECT_TRUE(r.RectContainsVector3(Vector3{5.0f, 5.0f, 100.0f}));
    // Sharing just the edge x = 10 is no overlap.
    EXPECT_FALSE(r.RectOverlaps(RectCtor(10.0f, 0.0f, 5.0f, 5.0f)));
    EXPECT_TRUE(r.RectOverlaps(RectCtor(9.0f, 9.0f, 5.0f, 5.0f)));
    // With a negative size the rectangle starts at 10 and ends at 0. It covers 5..6 only when the
    // caller lets the ends be swapped, which the second argument decides.
    const Rect inverted = RectCtor(10.0f, 10.0f, -10.0f, -10.0f);
    EXPECT_TRUE(inverted.RectOverlapsInverse(RectCtor(5.0f, 5.0f, 1.0f, 1.0f), true));
    EXPECT_FALSE(inverted.RectOverlapsInverse(RectCtor(5.0f, 5.0f, 1.0f, 1.0f), false));

    Rect edges = r;
    // Moving the left edge keeps the right one at 10, so the width shrinks to 8.
    edges.RectSetXMin(2.0f);
    EXPECT_TRUE(edges == RectCtor(2.0f, 0.0f, 8.0f, 10.0f));
    edges = r;
    // Here the left edge stays at 0 and the new width is 4 - 0.
    edges.RectSetXMax(4.0f);
    EXPECT_EQ(edges.RectGetWidth(), 4.0f);
    const Rect withNaN = RectCtor(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(withNaN != withNaN);
    // Object equality takes NaN as equal to NaN, against the operator just above.
    EXPECT_TRUE(withNaN.RectEqualsObject(Mirel::ScriptRuntime::RuntimeApiObjectBox(Rect::StaticClass(), &withNaN)));
}

TEST(ScriptRayAndPlane, DirectionsAndIntersections)
{
    // The constructor normalises the direction, so the length 5 is lost and RayGetPoint measures
    // real distance.
    const Ray ray = RayCtor(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 5.0f});
    EXPECT_EQ(ray.RayGetDirection().z, 1.0f);
    EXPECT_EQ(ray.RayGetPoint(3.0f).z, 3.0f);
    // A zero direction stays zero, and each distance along the ray then gives its origin.
    const Ray stuck = RayCtor(Vector3{1.0f, 0.0f, 0.0f}, Vector3Zero());
    EXPECT_EQ(stuck.RayGetPoint(3.0f).x, 1.0f);
    EXPECT_EQ(stuck.RayGetPoint(3.0f).z, 0.0f);

    // The normal comes first, then a point on the plane. The normal is scaled to length 1 and the
    // distance is minus the dot product of the two, here -1.
    const Plane plane = PlaneCtor(Vector3{0.0f, 2.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_EQ(plane.PlaneGetNormal().y, 1.0f);
    EXPECT_EQ(plane.PlaneGetDistance(), -1.0f);
    float enter = -7.0f;
    // From y = 5 straight down to the plane at y = 1 is a distance of 4.
    EXPECT_TRUE(plane.PlaneRaycast(RayCtor(Vector3{0.0f, 5.0f, 0.0f}, Vector3Down()), enter));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    // A ray parallel to the plane misses it and sets the distance to 0, replacing the 4 of the
    // cast before.
    EXPECT_FALSE(plane.PlaneRaycast(RayCtor(Vector3{0.0f, 5.0f, 0.0f}, Vector3Right()), enter));
    EXPECT_EQ(enter, 0.0f);
    // Behind the origin: false, with the negative distance still written.
    EXPECT_FALSE(plane.PlaneRaycast(RayCtor(Vector3{0.0f, 5.0f, 0.0f}, Vector3Up()), enter));
    EXPECT_FLOAT_EQ(enter, -4.0f);
}

TEST(ScriptLayerMask, NamesThroughTheLayerTable)
{
    auto* tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(tags, nullptr);
    tags->ResetToDefaults();
    // Layer names are looked up through the global tag manager, so it must be filled and
    // registered before the first lookup.
    SetGlobalManager(kManagerTagManager, tags);
    EXPECT_EQ(LayerMask::NameToLayer(System::String::New("Ignore Raycast")), 2);
    EXPECT_EQ(LayerMask::NameToLayer(System::String::New("No Such Layer")), -1);
    EXPECT_EQ(Raised([] { LayerMask::NameToLayer(nullptr); }).first, "NullReferenceException");
    // The global slot is emptied before the object is destroyed; otherwise it would hold a
    // dangling pointer for later tests.
    SetGlobalManager(kManagerTagManager, nullptr);
    DestroySingleObject(tags);
    // The mask keeps all bits of the integer, so a negative value comes back unchanged.
    EXPECT_EQ(LayerMaskIntConversion(LayerMaskIntConversion(-5)), -5);
}

// The small helpers the other classes use: the clock's epoch and local time, the record texts
// through the one format helper, and the gap attribute's sizes.
TEST(ScriptHelpers, ClockRecordTextsAndGap)
{
    const System::DateTime epoch = ScriptClock::get_epochUtc();
    EXPECT_EQ(epoch.get_Kind(), System::DateTimeKind::Utc);
    EXPECT_EQ(epoch.get_Year(), 1970);
    EXPECT_EQ(epoch.get_Month(), 1);
    EXPECT_EQ(epoch.get_Day(), 1);
    // No remainder after whole days means the epoch falls on midnight.
    EXPECT_EQ(epoch.get_Ticks() % System::DateTime::kTicksPerDay, 0);
    const System::DateTime now = ScriptClock::get_now();
    EXPECT_EQ(now.get_Kind(), System::DateTimeKind::Local);
    const int64_t apart = now.ToUniversalTime().get_Ticks() - System::DateTime::get_UtcNow().get_Ticks();
    // The two clocks are read one after the other, so they may differ a little; under a minute
    // still rules out a wrong zone offset.
    EXPECT_LT(apart < 0 ? -apart : apart, 60 * System::DateTime::kTicksPerSecond);
    // Local and UTC convert both ways through the host's zone; the text is the invariant general form.
    const System::DateTime utc = System::DateTime::get_UtcNow();
    const System::DateTime local = utc.ToLocalTime();
    EXPECT_EQ(local.get_Kind(), System::DateTimeKind::Local);
    EXPECT_EQ(local.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    // A time that is already local is not shifted a second time.
    EXPECT_EQ(local.ToLocalTime().get_Ticks(), local.get_Ticks());
    EXPECT_EQ(System::DateTime(2026, 12, 31, 23, 5, 9).ToString()->ToUTF8(), "12/31/2026 23:05:09");
    EXPECT_EQ(System::DateTime(1, 1, 1, 0, 0, 0).ToString()->ToUTF8(), "01/01/0001 00:00:00");

    Resolution mode{};
    mode.m_Width = 1334;
    mode.m_Height = 750;
    mode.m_RefreshRate = 60;
    EXPECT_EQ(mode.ResolutionToString()->ToUTF8(), "1334 x 750 @ 60Hz");
    Ref<System::String::ObjectArray> one = System::String::ObjectArray::New(1);
    (*one)[0] = System::String::New("deck");
    EXPECT_EQ(StringFormatHelper(System::String::New("[{0}]"), one)->ToUTF8(), "[deck]");
    // The array has one element, so index 1 is out of range for the format.
    EXPECT_EQ(Raised([&] { StringFormatHelper(System::String::New("{1}"), one); }).first, "FormatException");

    // Without an argument the gap is 8.
    EXPECT_EQ(Mirel::ScriptRuntime::New<GapAttribute>()->size, 8.0f);
    EXPECT_EQ(Mirel::ScriptRuntime::New<GapAttribute>(2.5f)->size, 2.5f);
}
} // namespace
} // namespace value_type_tests
