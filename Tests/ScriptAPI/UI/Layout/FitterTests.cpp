#include "ScriptAPI/UI/Layout/AspectRatioFitter.h"
#include "ScriptAPI/UI/Layout/ContentSizeFitter.h"
#include "ScriptAPI/UI/Layout/HorizontalLayoutGroup.h"
#include "Tests/ScriptAPI/UI/Layout/LayoutTestScene.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
using MirelEngine::RectTransform;
using SR::Ref;

class FitterTest : public layout_test::LayoutSceneTest
{
};

// The width becomes what the object's inputs ask for whatever the anchors; the unconstrained axis
// keeps its size; the element's priority beats another input's minimum.
TEST_F(FitterTest, ContentSizeFitterTakesTheResolvedSize)
{
    struct Case
    {
        const char* name;
        UI::FitMode horizontal;
        float elementMin, elementPreferred, otherMin;
        float width, sizeDeltaX;
    };
    using F = UI::FitMode;
    const Case cases[] = {
        {"preferred under anchors 0.2..0.8 of 400", F::PreferredSize, -1, 173, -1, 173, 173 - 240},
        {"minimum: the element's priority wins", F::MinSize, 40, -1, 60, 40, 40 - 240},
        {"an unknown mode acts as preferred", F(7), -1, 173, -1, 173, 173 - 240},
        {"unconstrained: untouched", F::Unconstrained, -1, 173, -1, 240 + 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> parent = Rect("parent", nullptr, 400, 300);
        Ref<RectTransform> rect = Rect("fitted", parent, 5, 30);
        rect->set_anchorMin(ME::Vector2{0.2f, 0.5f});
        rect->set_anchorMax(ME::Vector2{0.8f, 0.5f});
        Ref<UI::LayoutElement> element = Add<UI::LayoutElement>(rect);
        element->set_minWidth(c.elementMin);
        element->set_preferredWidth(c.elementPreferred);
        element->set_preferredHeight(90);
        if (c.otherMin >= 0)
            Add<ui_test::TestLayoutInput>(rect)->minWidth = c.otherMin;
        Ref<UI::ContentSizeFitter> fitter = Add<UI::ContentSizeFitter>(rect);
        fitter->set_horizontalFit(c.horizontal);
        RunPass();
        EXPECT_NEAR(Width(rect), c.width, 1e-3f);
        EXPECT_NEAR(rect->get_sizeDelta().x, c.sizeDeltaX, 1e-3f);
        EXPECT_FLOAT_EQ(Height(rect), 30);
    }
}

// A fitter on a row's object runs before the row: the row is sized to its preferred width first,
// then lays its children out inside it; vertically the same in the second half of the rebuild.
TEST_F(FitterTest, ContentSizeFitterSizesAGroupBeforeItPlacesItsChildren)
{
    Ref<RectTransform> rect = Rect("row", nullptr, 10, 10);
    Ref<UI::HorizontalLayoutGroup> row = Add<UI::HorizontalLayoutGroup>(rect);
    row->set_spacing(5);
    Ref<RectTransform> first = Child(rect, {10, 50, 0}, {0, 20, 0});
    Ref<RectTransform> second = Child(rect, {10, 70, 0}, {0, 35, 0});
    Ref<UI::ContentSizeFitter> fitter = Add<UI::ContentSizeFitter>(rect);
    fitter->set_horizontalFit(UI::FitMode::PreferredSize);
    fitter->set_verticalFit(UI::FitMode::PreferredSize);
    RunPass();
    EXPECT_FLOAT_EQ(Width(rect), 125);
    EXPECT_FLOAT_EQ(Height(rect), 35);
    EXPECT_FLOAT_EQ(Width(first), 50);
    EXPECT_FLOAT_EQ(Left(second), 55);
    EXPECT_FLOAT_EQ(Height(first), 35); // force expand: the whole height
}

// Each mode against its parent; a mode outside 1..4 leaves the rectangle alone.
TEST_F(FitterTest, AspectRatioFitterModes)
{
    struct Case
    {
        const char* name;
        UI::AspectMode mode;
        float ratio;
        float width, height;
    };
    using M = UI::AspectMode;
    const Case cases[] = {
        {"width controls height", M::WidthControlsHeight, 2, 300, 150},
        {"height controls width", M::HeightControlsWidth, 1.5f, 150, 100},
        {"fit in a wider parent", M::FitInParent, 1, 300, 300},
        {"fit in a narrower parent", M::FitInParent, 2, 400, 200},
        {"cover", M::CoverParent, 2, 600, 300},
        {"unknown mode", M(9), 2, 300, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<RectTransform> parent = Rect("parent", nullptr, 400, 300);
        Ref<RectTransform> rect = Rect("fitted", parent, 300, 100);
        Ref<UI::AspectRatioFitter> fitter = Add<UI::AspectRatioFitter>(rect);
        fitter->set_aspectRatio(c.ratio);
        fitter->set_aspectMode(c.mode);
        EXPECT_NEAR(Width(rect), c.width, 1e-3f);
        EXPECT_NEAR(Height(rect), c.height, 1e-3f);
    }

    // Applied again whenever the rectangle's own size changes.
    Ref<RectTransform> parent = Rect("parent", nullptr, 400, 300);
    Ref<RectTransform> rect = Rect("fitted", parent, 300, 100);
    Add<UI::AspectRatioFitter>(rect)->set_aspectMode(M::WidthControlsHeight);
    rect->set_sizeDelta(ME::Vector2{80, 10});
    EXPECT_FLOAT_EQ(Height(rect), 80);
}

// The ratio never divides by zero: the setter keeps it at 0.001 or more, and a stored ratio of 0
// or below counts as 1 with one warning per fitter.
TEST_F(FitterTest, AspectRatioStaysAboveZero)
{
    Ref<RectTransform> parent = Rect("parent", nullptr, 400, 300);
    Ref<RectTransform> rect = Rect("fitted", parent, 300, 100);
    Ref<UI::AspectRatioFitter> fitter = Add<UI::AspectRatioFitter>(rect);
    for (float value : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        fitter->set_aspectRatio(value);
        EXPECT_FLOAT_EQ(fitter->get_aspectRatio(), 0.001f) << value;
    }
    fitter->set_aspectRatio(4);
    EXPECT_FLOAT_EQ(fitter->get_aspectRatio(), 4);

    // As stored data can hold it.
    fitter->m_AspectRatio = 0;
    fitter->set_aspectMode(UI::AspectMode::WidthControlsHeight);
    EXPECT_FLOAT_EQ(Height(rect), 300);
    fitter->set_aspectMode(UI::AspectMode::FitInParent);
    EXPECT_FLOAT_EQ(Width(rect), 300);
    EXPECT_FLOAT_EQ(Height(rect), 300);
    EXPECT_EQ(LogCount("A stored width-to-height ratio of 0 or below counts as 1."), 1);
}

} // namespace
