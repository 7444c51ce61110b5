#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/Layout/LayoutQuery.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"
#include "Tests/ScriptAPI/UI/UITestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
using script_api_test::Raised;
using SR::Ref;
using Strings = std::vector<std::string>;
using UI::LayoutQuery;
using UI::LayoutRebuildEntry;

class LayoutTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        RunPass();
    }
    static Strings RunPass()
    {
        ME::Canvas::SendWillRenderCanvases();
        return ui_test::TakeCalls();
    }
    Ref<ME::RectTransform> Rect(const char* name, const Ref<ME::RectTransform>& parent = nullptr)
    {
        return MakeRect(name, Ref<ME::Transform>(parent));
    }
    template <class Script>
    Ref<Script> Add(const Ref<ME::RectTransform>& rect)
    {
        return AddScript<Script>(rect->get_gameObject());
    }
    Ref<ui_test::TestLayoutGroup> Group(const Ref<ME::RectTransform>& rect, float min = -1.0f, float preferred = -1.0f)
    {
        Ref<ui_test::TestLayoutGroup> group = Add<ui_test::TestLayoutGroup>(rect);
        group->minWidth = min;
        group->preferredWidth = preferred;
        return group;
    }
    static int32_t ActiveEntries() { return LayoutRebuildEntry::SharedPool()->get_countActive(); }
};

// Priority 1 beats 0 for each size on its own; among equal priorities the largest offer wins; a
// disabled element and unset (negative) sizes offer nothing; the preferred size is at least the
// minimum.
TEST_F(LayoutTest, QueryResolvesEveryInputOfTheObject)
{
    struct Case
    {
        const char* name;
        float elementPreferred; // < -1: no element
        bool elementEnabled;
        float inputMin, inputPreferred;
        float otherPreferred; // a second priority-0 input, < 0: none
        float min, preferred;
    };
    const Case cases[] = {
        {"element beats group", 50, true, 30, 120, -1, 30, 50},
        {"no element", -2, true, 30, 120, -1, 30, 120},
        {"unset element", -1, true, 30, 120, -1, 30, 120},
        {"disabled element", 50, false, 30, 120, -1, 30, 120},
        {"equal priorities", -2, true, -1, 30, 80, 0, 80},
        {"minimum above preferred", -2, true, 100, 40, -1, 100, 100},
        {"no offers", -2, true, -1, -1, -1, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::RectTransform> rect = Rect("Sized");
        Group(rect, c.inputMin, c.inputPreferred);
        if (c.otherPreferred >= 0)
            Add<ui_test::TestLayoutInput>(rect)->preferredWidth = c.otherPreferred;
        if (c.elementPreferred >= -1)
        {
            Ref<UI::LayoutElement> element = Add<UI::LayoutElement>(rect);
            element->set_preferredWidth(c.elementPreferred);
            element->set_enabled(c.elementEnabled);
        }
        EXPECT_FLOAT_EQ(LayoutQuery::GetMinWidth(rect), c.min);
        EXPECT_FLOAT_EQ(LayoutQuery::GetPreferredSize(rect, 0), c.preferred);
        EXPECT_FLOAT_EQ(LayoutQuery::GetFlexibleWidth(rect), 0.0f);
        // The groups' one-collection form resolves the same three sizes.
        const LayoutQuery::AxisSizes sizes = LayoutQuery::GetAxisSizes(rect, 0);
        EXPECT_FLOAT_EQ(sizes.min, c.min);
        EXPECT_FLOAT_EQ(sizes.preferred, c.preferred);
        EXPECT_FLOAT_EQ(sizes.flexible, 0.0f);
    }
    EXPECT_FLOAT_EQ(LayoutQuery::GetPreferredWidth(nullptr), 0.0f);

    // The source is the input that won.
    Ref<ME::RectTransform> rect = Rect("Sourced");
    Group(rect, 30, 120);
    Ref<UI::LayoutElement> element = Add<UI::LayoutElement>(rect);
    element->set_preferredWidth(50);
    Ref<UI::ILayoutInput> source;
    LayoutQuery::EnsureSelectors();
    EXPECT_FLOAT_EQ(LayoutQuery::GetLayoutProperty(rect, LayoutQuery::s_PreferredWidth, 0.0f, source), 50.0f);
    EXPECT_EQ(source.GetObject(), element.GetObject());
}

// The request climbs through the enclosing groups and stops below the first ancestor that is not
// one; a root requested twice rebuilds once, and its entry goes back to the pool.
TEST_F(LayoutTest, RequestQueuesTheOutermostGroupOnce)
{
    Ref<ME::RectTransform> top = Rect("top");
    Ref<ME::RectTransform> grandparent = Rect("grandparent", top);
    Ref<ME::RectTransform> parent = Rect("parent", grandparent);
    Ref<ME::RectTransform> leaf = Rect("leaf", parent);
    Group(grandparent);
    Group(parent);
    const int32_t active = ActiveEntries();
    LayoutRebuildEntry::RequestLayout(leaf);
    LayoutRebuildEntry::RequestLayout(parent);
    EXPECT_EQ(ActiveEntries(), active + 1);
    // The leaf has no layout input, so the calculation walk leaves it out.
    EXPECT_EQ(RunPass(), (Strings{"parent:ComputeH", "grandparent:ComputeH", "grandparent:ApplyH", "parent:ApplyH",
                                  "parent:ComputeV", "grandparent:ComputeV", "grandparent:ApplyV", "parent:ApplyV"}));
    EXPECT_EQ(ActiveEntries(), active);

    // No enclosing group and no driver of its own: nothing to rebuild.
    Ref<ME::RectTransform> alone = Rect("alone");
    Add<ui_test::TestLayoutInput>(alone);
    LayoutRebuildEntry::RequestLayout(alone);
    LayoutRebuildEntry::RequestLayout(nullptr);
    EXPECT_EQ(ActiveEntries(), active);
    EXPECT_EQ(RunPass(), Strings{});
}

// Bottom-up sizes and top-down rectangles, the horizontal axis first; an object's own-rect driver
// before its group; a subtree under an object with no active input is not asked for sizes.
TEST_F(LayoutTest, FourPassesInOrder)
{
    Ref<ME::RectTransform> root = Rect("root");
    Add<ui_test::TestFitter>(root);
    Group(root);
    Ref<ME::RectTransform> child = Rect("child", root);
    Group(child);
    Ref<ME::RectTransform> plain = Rect("plain", root);
    Ref<ME::RectTransform> hidden = Rect("hidden", plain);
    Group(hidden);
    Ref<ME::RectTransform> off = Rect("off", root);
    Group(off)->set_enabled(false);
    ui_test::TakeCalls();

    LayoutRebuildEntry::RebuildLayoutNow(root);
    EXPECT_EQ(ui_test::TakeCalls(),
              (Strings{"child:ComputeH", "root:ComputeH", "root:FitH", "root:ApplyH", "child:ApplyH", "child:ComputeV",
                       "root:ComputeV", "root:FitV", "root:ApplyV", "child:ApplyV"}));
}

// A null root is refused before an entry leaves the pool; a destroyed one does nothing.
TEST_F(LayoutTest, RebuildNowOfNothing)
{
    Ref<LayoutRebuildEntry::Pool> pool = LayoutRebuildEntry::SharedPool();
    const int32_t all = pool->get_countAll();
    const int32_t active = pool->get_countActive();
    EXPECT_EQ(Raised([] { LayoutRebuildEntry::RebuildLayoutNow(nullptr); }).first, "NullReferenceException");
    EXPECT_EQ(pool->get_countActive(), active);

    Ref<ME::RectTransform> doomed = Rect("doomed");
    Group(doomed);
    ME::Object::DestroyImmediate(Ref<ME::Object>(doomed->get_gameObject().Get()), false);
    LayoutRebuildEntry::RebuildLayoutNow(doomed);
    LayoutRebuildEntry::QueueLayoutRoot(doomed);
    EXPECT_EQ(pool->get_countActive(), active);
    EXPECT_LE(pool->get_countAll(), all + 1);
    EXPECT_EQ(RunPass(), Strings{});
}

// A layout element asks for a layout of its group when a size changes (only a change), and the
// driven-properties notice asks for the layout of the rectangle it names.
TEST_F(LayoutTest, ChangesAndTheReapplyNoticeRequestLayouts)
{
    Ref<ME::RectTransform> group = Rect("group");
    Group(group);
    Ref<ME::RectTransform> item = Rect("item", group);
    Ref<UI::LayoutElement> element = Add<UI::LayoutElement>(item);
    RunPass();

    element->set_minWidth(-1.0f);
    EXPECT_EQ(RunPass(), Strings{});
    element->set_minWidth(10.0f);
    EXPECT_EQ(RunPass().size(), 4u); // the group's four calls; the element records nothing

    ME::RectTransform::SendReapplyDrivenProperties(item);
    EXPECT_EQ(RunPass().size(), 4u);
}

} // namespace
