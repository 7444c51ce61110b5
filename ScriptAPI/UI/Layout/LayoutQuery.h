#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"

#include <cstdint>

// MirelEngine.UI.LayoutQuery: an object's minimum, preferred and flexible size on one axis (0
// horizontal, 1 vertical), resolved from all its layout inputs. The highest priority that offers
// a size (not negative) wins outright; among equal priorities the largest size; with no offer
// the result is 0. A behaviour counts only while active and enabled. The preferred size is never
// below the minimum. A null or destroyed rectangle gives 0. Main thread only.
namespace MirelEngine::UI
{

class LayoutQuery final : public System::Object
{
    MIREL_CLASS(LayoutQuery, System::Object, "MirelEngine.UI", "LayoutQuery")
    using Selector = Mirel::ScriptRuntime::Delegate<float(Ref<ILayoutInput>)>;

    static float GetMinSize(Ref<RectTransform> rect, int32_t axis);
    static float GetPreferredSize(Ref<RectTransform> rect, int32_t axis);
    static float GetFlexibleSize(Ref<RectTransform> rect, int32_t axis);
    static float GetMinWidth(Ref<RectTransform> rect);
    static float GetPreferredWidth(Ref<RectTransform> rect);
    static float GetFlexibleWidth(Ref<RectTransform> rect);
    static float GetMinHeight(Ref<RectTransform> rect);
    static float GetPreferredHeight(Ref<RectTransform> rect);
    static float GetFlexibleHeight(Ref<RectTransform> rect);
    static float GetLayoutProperty(Ref<RectTransform> rect, Ref<Selector> property, float defaultValue);
    // As above; source receives the input that supplied the value, or null.
    static float GetLayoutProperty(Ref<RectTransform> rect, Ref<Selector> property, float defaultValue,
                                   Ref<ILayoutInput>& source);
    MIREL_METHOD(GetMinSize)
    MIREL_METHOD(GetPreferredSize)
    MIREL_METHOD(GetFlexibleSize)
    MIREL_METHOD(GetMinWidth)
    MIREL_METHOD(GetPreferredWidth)
    MIREL_METHOD(GetFlexibleWidth)
    MIREL_METHOD(GetMinHeight)
    MIREL_METHOD(GetPreferredHeight)
    MIREL_METHOD(GetFlexibleHeight)
    MIREL_METHOD_SIG(GetLayoutProperty, float (*)(Ref<RectTransform>, Ref<Selector>, float))
    MIREL_METHOD_SIG(GetLayoutProperty, float (*)(Ref<RectTransform>, Ref<Selector>, float, Ref<ILayoutInput>&))

    // The six size selectors, made once.
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_MinWidth, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_PreferredWidth, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_FlexibleWidth, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_MinHeight, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_PreferredHeight, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Selector>, s_FlexibleHeight, Mirel::ScriptRuntime::kFieldPrivate);

    // Makes the six selectors on first use; callers that pass one to GetLayoutProperty call it.
    static void EnsureSelectors();

    // The three sizes of one axis, resolved exactly as GetMinSize, GetPreferredSize and
    // GetFlexibleSize resolve them, over one collection of the object's inputs: for the layout
    // groups, which read all three of every child.
    struct AxisSizes
    {
        float min = 0.0f;
        float preferred = 0.0f;
        float flexible = 0.0f;
    };
    static AxisSizes GetAxisSizes(Ref<RectTransform> rect, int32_t axis);
    // The same, collecting into a scratch list the caller lends (its contents are replaced): a
    // group reading every child takes one list for the whole loop. The sizes are written one by
    // one, never packed into a returned pair of registers from separate stores.
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;
    static void GetAxisSizes(Ref<RectTransform> rect, int32_t axis, ComponentList& scratch, AxisSizes& sizes);
};

} // namespace MirelEngine::UI
