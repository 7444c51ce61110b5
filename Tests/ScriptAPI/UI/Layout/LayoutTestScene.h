#pragma once

#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/UI/Layout/LayoutElement.h"
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

// The layout suites' scene: rect transforms of a given size, layout elements that give a child its
// sizes, the registry's pass as the canvases' will-render notice runs it, and a child's edges read
// back in its parent's space (left and top insets, as the groups place them).
namespace layout_test
{
using Mirel::ScriptRuntime::Ref;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;

struct Sizes
{
    float min = -1, preferred = -1, flexible = -1;
};

class LayoutSceneTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        RunPass();
    }
    static void RunPass() { ME::Canvas::SendWillRenderCanvases(); }
    // A rect of the size, centred in its parent.
    Ref<ME::RectTransform> Rect(const char* name, const Ref<ME::RectTransform>& parent, float width, float height)
    {
        Ref<ME::RectTransform> rect = MakeRect(name, Ref<ME::Transform>(parent));
        rect->set_sizeDelta(ME::Vector2{width, height});
        return rect;
    }
    template <class Script>
    Ref<Script> Add(const Ref<ME::RectTransform>& rect)
    {
        return AddScript<Script>(rect->get_gameObject());
    }
    // A child whose layout element offers these sizes on the two axes.
    Ref<ME::RectTransform> Child(const Ref<ME::RectTransform>& parent, Sizes width, Sizes height = {})
    {
        Ref<ME::RectTransform> child = Rect("child", parent, 7, 7);
        Ref<UI::LayoutElement> element = Add<UI::LayoutElement>(child);
        element->set_minWidth(width.min);
        element->set_preferredWidth(width.preferred);
        element->set_flexibleWidth(width.flexible);
        element->set_minHeight(height.min);
        element->set_preferredHeight(height.preferred);
        element->set_flexibleHeight(height.flexible);
        return child;
    }
    static float Width(const Ref<ME::RectTransform>& rect) { return rect->get_rect().m_Width; }
    static float Height(const Ref<ME::RectTransform>& rect) { return rect->get_rect().m_Height; }
    // The distance of the child's left edge from its parent's left edge.
    static float Left(const Ref<ME::RectTransform>& rect)
    {
        Ref<ME::RectTransform> parent = Mirel::ScriptRuntime::RefCast<ME::RectTransform>(rect->get_parent());
        const float anchor = rect->get_anchorMin().x * Width(parent);
        return anchor + rect->get_anchoredPosition().x - rect->get_pivot().x * Width(rect);
    }
    // The distance of the child's top edge below its parent's top edge.
    static float Top(const Ref<ME::RectTransform>& rect)
    {
        Ref<ME::RectTransform> parent = Mirel::ScriptRuntime::RefCast<ME::RectTransform>(rect->get_parent());
        const float anchor = (1.0f - rect->get_anchorMax().y) * Height(parent);
        return anchor - rect->get_anchoredPosition().y - (1.0f - rect->get_pivot().y) * Height(rect);
    }
    static int32_t ActiveEntries() { return UI::LayoutRebuildEntry::SharedPool()->get_countActive(); }
};

} // namespace layout_test
