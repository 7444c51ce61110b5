/*
 * Checks how nested rectangle masks combine and how the result reaches what lies beneath them. The
 * intersection arithmetic is tested alone first. The fixture then builds masks and graphics, runs
 * Pass(), and reads the clip and cull state back from the native canvas renderers. Where the calls
 * themselves matter, a RecordingClippable takes a graphic's place and logs them as strings.
 * TakeCalls() hands over that log and empties it, so a call before a pass drops older entries and
 * a call after it reads the new ones.
 */
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "ScriptAPI/UI/Masks/ClipRectMath.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "ScriptAPI/UI/Masks/RectMask2D.h"
#include "Tests/ScriptAPI/UI/UIGraphicFixture.h"
#include "Tests/ScriptAPI/UI/UIGraphicTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui_graphic_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Rect;
using ME::UI::ClipRectMath;
using ME::UI::MaskAwareGraphic;
using ME::UI::RectMask2D;
using Strings = std::vector<std::string>;

// Compares exactly, without a tolerance: the expected values here are small whole numbers, which
// floats hold exactly.
void ExpectRect(const Rect& r, float x, float y, float w, float h)
{
    EXPECT_EQ(r.RectGetX(), x);
    EXPECT_EQ(r.RectGetY(), y);
    EXPECT_EQ(r.RectGetWidth(), w);
    EXPECT_EQ(r.RectGetHeight(), h);
}

TEST(ClipRectMath, IntersectionsOfOverlappingTouchingAndApartRects)
{
    struct Case
    {
        Rect a, b, expected;
    };
    // The first row keeps x from 5 to min(10, 15) and y from 2 to min(10, 6), giving 5 by 4. In
    // the third, the left edge 11 lies past the right edge 10, so the result is all zeros instead
    // of a negative width.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 2, 10, 4}, {5, 2, 5, 4}},
        {{0, 0, 10, 10}, {10, 0, 5, 10}, {10, 0, 0, 10}}, // touching: empty, not missing
        {{0, 0, 10, 10}, {11, 0, 5, 10}, {0, 0, 0, 0}},
        {{-5, -5, 10, 10}, {-2, -1, 2, 2}, {-2, -1, 2, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.b.RectGetX());
        const Rect r = ClipRectMath::IntersectRects(c.a, c.b);
        ExpectRect(r, c.expected.RectGetX(), c.expected.RectGetY(), c.expected.RectGetWidth(),
                   c.expected.RectGetHeight());
    }
}

class RectMask2DTest : public UIGraphicTest
{
protected:
    // A rectangle mask of the size at (x, y) on the parent.
    Ref<RectMask2D> MakeMask(const char* name, const Ref<ME::Component>& parent, float x, float y, float size)
    {
        // A null parent leaves the rect at the root, outside any canvas. Size and position are set
        // before the mask is added, so the component starts on its final rectangle.
        Ref<ME::RectTransform> rect = MakeRect(name, parent == nullptr ? nullptr : parent->get_transform());
        rect->set_sizeDelta(ME::Vector2{size, size});
        rect->set_anchoredPosition(ME::Vector2{x, y});
        return AddScript<RectMask2D>(rect->get_gameObject());
    }
    // Reads the state the renderer really holds, not the script's view of it. The graphic must
    // have a live canvas renderer, since the result is dereferenced unchecked.
    static ::UI::CanvasRenderer& Native(const Ref<ME::UI::Graphic>& graphic)
    {
        return *ScriptingObjectToNativeOrNull<::UI::CanvasRenderer>(graphic->get_canvasRenderer().GetObject());
    }
};

TEST_F(RectMask2DTest, NestedMasksClipToTheirIntersection)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> outer = MakeMask("Outer", canvas, 0, 0, 100);
    // Positions are relative to the parent's centre: outer covers -50 to 50 and inner -25 to 75 on
    // both axes, so they share -25 to 50, a square of 75.
    Ref<RectMask2D> inner = MakeMask("Inner", outer, 25, 25, 100);
    Ref<MaskAwareGraphic> graphic = MakeGraphic<MaskAwareGraphic>("Quad", inner, 20, 20);
    EXPECT_EQ(graphic->m_ClipParent.GetObject(), inner.GetObject()) << "the nearest mask clips";
    Pass();
    // Starts false so that the true expected below can only come from the call.
    bool valid = false;
    ExpectRect(ClipRectMath::IntersectMaskRects(inner->m_ParentMasks, valid), -25, -25, 75, 75);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(Native(graphic).IsClipping());
    EXPECT_FALSE(Native(graphic).GetCull());

    // Taken out of the mask, the graphic stops clipping at once.
    inner->RemoveClippable(graphic);
    EXPECT_FALSE(Native(graphic).IsClipping());
}

TEST_F(RectMask2DTest, NestedMasksThatDoNotOverlapCullEverythingBelow)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> outer = MakeMask("Outer", canvas, -100, 0, 50);
    // Outer covers x -125 to -75. Inner's centre is at -100 + 200 = 100, so it covers 75 to 125
    // and nothing is shared.
    Ref<RectMask2D> inner = MakeMask("Inner", outer, 200, 0, 50);
    Ref<ME::RectTransform> group = MakeRect("Group", inner->get_transform());
    // Sits below a plain rect, so the mask has to be found past a parent that has none.
    Ref<MaskAwareGraphic> first = MakeGraphic<MaskAwareGraphic>("First", group, 20, 20);
    Ref<MaskAwareGraphic> second = MakeGraphic<MaskAwareGraphic>("Second", inner, 20, 20);
    // Culling waits for the renderers to report movement: the first pass gives them their meshes.
    Pass();
    Pass();
    for (const Ref<MaskAwareGraphic>& graphic : {first, second})
    {
        EXPECT_TRUE(Native(graphic).GetCull());
        EXPECT_FALSE(Native(graphic).IsClipping());
    }

    // Under no canvas a mask has no rectangle, so its clip is never valid.
    Ref<RectMask2D> loose = MakeMask("Loose", nullptr, 0, 0, 50);
    Ref<RecordingClippable> spy = SR::New<RecordingClippable>();
    loose->AddClippable(spy);
    // Drops whatever joining the mask has logged, leaving the calls of the next pass alone.
    ui_test::TakeCalls();
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), (Strings{"clip 0 0 0 0 invalid", "cull invalid"}));
}

// The rectangle goes out when it changed or once a clippable came or went, and from then on on
// every pass; culling is asked on every pass.
TEST_F(RectMask2DTest, TheClipRectangleGoesOutWhenItChangesOrTheTargetsDo)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> mask = MakeMask("Mask", canvas, 0, 0, 40);
    Pass();
    Ref<RecordingClippable> spy = SR::New<RecordingClippable>();
    mask->AddClippable(spy);
    // Adding the same clippable twice must keep one entry, or each pass would call it twice.
    mask->AddClippable(spy);
    EXPECT_EQ(mask->m_ClipTargets->Count(), 1);
    ui_test::TakeCalls();
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), (Strings{"clip -20 -20 40 40 valid", "cull valid"}));
    // Halving the size about the centre moves the corner from -20 to -10. The target set is
    // unchanged, so the new rectangle alone causes this clip call.
    mask->get_rectTransform()->set_sizeDelta(ME::Vector2{20, 20});
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), (Strings{"clip -10 -10 20 20 valid", "cull valid"}));

    mask->RemoveClippable(spy);
    // No pass runs in between: removal itself sends the invalid clip, so a departing target does
    // not keep the old rectangle.
    EXPECT_EQ(ui_test::TakeCalls(), (Strings{"clip 0 0 0 0 invalid"}));
    EXPECT_EQ(mask->m_ClipTargets->Count(), 0);
    mask->set_enabled(false);
    mask->AddClippable(spy);
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), Strings{}) << "a disabled mask clips nothing";
}

TEST_F(RectMask2DTest, AnUnmaskableGraphicNeverJoinsAMask)
{
    Ref<ME::Canvas> canvas = MakeCanvas();
    Ref<RectMask2D> mask = MakeMask("Mask", canvas, 0, 0, 40);
    Ref<MaskAwareGraphic> graphic = MakeGraphic<MaskAwareGraphic>("Quad", mask, 20, 20);
    // The graphic joined the mask when it was made, so the refresh has to undo that link on both
    // sides: the graphic's clip parent and the mask's target set.
    graphic->set_maskable(false);
    graphic->RefreshClipping();
    EXPECT_TRUE(graphic->m_ClipParent.IsNull());
    EXPECT_EQ(mask->m_ClipTargets->Count(), 0);
    EXPECT_FALSE(Native(graphic).IsClipping());
}

} // namespace
} // namespace ui_graphic_test
