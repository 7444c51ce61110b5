/*
 * Resolves the layout sizes of an object from the ILayoutInput components on it. There are two
 * routes with the same rules: GetLayoutProperty resolves one size through a selector delegate and
 * can report which input supplied it, while GetAxisSizes resolves all three sizes of an axis in
 * one walk over the components, using a Resolution for each. The named getters take the first
 * route and need EnsureSelectors to have run before they read a static selector. A change to the
 * priority or tie rules has to be made in both routes.
 */
#include "ScriptAPI/UI/Layout/LayoutQuery.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/ListPool.h"

#include <algorithm>
#include <limits>

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// This and the five readers below are the targets EnsureSelectors binds. They use the input
// unchecked; GetLayoutProperty skips components that are not inputs before it invokes a selector.
float MinWidthOf(Ref<ILayoutInput> input)
{
    return input->get_minWidth();
}
float PreferredWidthOf(Ref<ILayoutInput> input)
{
    return input->get_preferredWidth();
}
float FlexibleWidthOf(Ref<ILayoutInput> input)
{
    return input->get_flexibleWidth();
}
float MinHeightOf(Ref<ILayoutInput> input)
{
    return input->get_minHeight();
}
float PreferredHeightOf(Ref<ILayoutInput> input)
{
    return input->get_preferredHeight();
}
float FlexibleHeightOf(Ref<ILayoutInput> input)
{
    return input->get_flexibleHeight();
}
} // namespace

void LayoutQuery::EnsureSelectors()
{
    // s_MinWidth stands for all six, which are set together here; a further selector has to be set
    // in this method too, or it stays null.
    if (!s_MinWidth.IsNull())
        return;
    s_MinWidth = Selector::Bind<&MinWidthOf>();
    s_PreferredWidth = Selector::Bind<&PreferredWidthOf>();
    s_FlexibleWidth = Selector::Bind<&FlexibleWidthOf>();
    s_MinHeight = Selector::Bind<&MinHeightOf>();
    s_PreferredHeight = Selector::Bind<&PreferredHeightOf>();
    s_FlexibleHeight = Selector::Bind<&FlexibleHeightOf>();
}

float LayoutQuery::GetMinSize(Ref<RectTransform> rect, int32_t axis)
{
    // Any axis other than 0 is read as vertical.
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutQuery::GetPreferredSize(Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutQuery::GetFlexibleSize(Ref<RectTransform> rect, int32_t axis)
{
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

float LayoutQuery::GetMinWidth(Ref<RectTransform> rect)
{
    EnsureSelectors();
    return GetLayoutProperty(rect, s_MinWidth, 0.0f);
}

float LayoutQuery::GetPreferredWidth(Ref<RectTransform> rect)
{
    EnsureSelectors();
    // The two sizes are resolved separately and may come from different inputs: with a minimum of
    // 120 from a priority 1 element and a preferred width of 80 from a priority 0 group, the
    // result is 120.
    return std::max(GetLayoutProperty(rect, s_MinWidth, 0.0f), GetLayoutProperty(rect, s_PreferredWidth, 0.0f));
}

float LayoutQuery::GetFlexibleWidth(Ref<RectTransform> rect)
{
    EnsureSelectors();
    return GetLayoutProperty(rect, s_FlexibleWidth, 0.0f);
}

float LayoutQuery::GetMinHeight(Ref<RectTransform> rect)
{
    EnsureSelectors();
    return GetLayoutProperty(rect, s_MinHeight, 0.0f);
}

float LayoutQuery::GetPreferredHeight(Ref<RectTransform> rect)
{
    EnsureSelectors();
    return std::max(GetLayoutProperty(rect, s_MinHeight, 0.0f), GetLayoutProperty(rect, s_PreferredHeight, 0.0f));
}

float LayoutQuery::GetFlexibleHeight(Ref<RectTransform> rect)
{
    EnsureSelectors();
    return GetLayoutProperty(rect, s_FlexibleHeight, 0.0f);
}

float LayoutQuery::GetLayoutProperty(Ref<RectTransform> rect, Ref<Selector> property, float defaultValue)
{
    Ref<ILayoutInput> ignored;
    return GetLayoutProperty(rect, property, defaultValue, ignored);
}

float LayoutQuery::GetLayoutProperty(Ref<RectTransform> rect, Ref<Selector> property, float defaultValue,
                                     Ref<ILayoutInput>& source)
{
    // Reset first, so the caller gets null and not an old input when the rectangle is dead or
    // nothing offers a size.
    source = nullptr;
    // A dead rectangle gives 0 whatever defaultValue is; the default is for a live object without
    // a winning offer.
    if (!EngineObjectIsAlive(rect))
        return 0.0f;
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;
    // Taken only after the liveness test, so the early return has no list to give back to the
    // pool.
    Ref<ComponentList> components = ListPool<Ref<Component>>::Get();
    rect->GetComponentsForListInternal(SR::TypeOf<ILayoutInput>(), Ref<System::Object>(components.Get()));
    float value = defaultValue;
    // Starting at the lowest int lets the first offer of any higher priority replace the default,
    // even with a smaller size.
    int32_t best = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < components->Count(); ++i)
    {
        System::Object* component = (*components)[i].Get();
        auto* behaviour = SR::RememberedDynamicCast<Behaviour>(component);
        // Only behaviours can be switched off; an input that is not a Behaviour passes this test
        // and counts.
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* input = SR::RememberedDynamicCast<ILayoutInput>(component);
        if (input == nullptr)
            continue;
        const int32_t priority = input->get_layoutPriority();
        if (priority < best)
            continue;
        const Ref<ILayoutInput> candidate = Ref<ILayoutInput>::FromObject(component);
        const float offered = property->Invoke(candidate);
        // Skipped before best is raised, so an unset size does not block lower priorities: if a
        // priority 1 element holds -1 and a group at 0 offers 80, the result is 80.
        if (offered < 0.0f)
            continue;
        // A higher priority wins even with a smaller size: 50 at priority 1 replaces 80 at
        // priority 0.
        if (priority > best)
        {
            value = offered;
            best = priority;
            source = candidate;
        }
        else if (offered > value)
        {
            // The comparison is strict, so among equal sizes of equal priority the first component
            // found stays the source.
            value = offered;
            source = candidate;
        }
    }
    ListPool<Ref<Component>>::Release(components);
    return value;
}

namespace
{
// One size's resolution as GetLayoutProperty makes it: the highest priority that offers a size
// wins outright, the largest size among equal priorities.
struct Resolution
{
    // Zero is the result without an offer, matching the default the named getters pass to
    // GetLayoutProperty.
    float value = 0.0f;
    int32_t best = std::numeric_limits<int32_t>::min();

    // Offers may come in any order. The sequence 80 at priority 0, -1 at 1, 50 at 1, 60 at 1
    // leaves the value at 80, 80, 50 and then 60.
    void Offer(int32_t priority, float offered)
    {
        if (priority < best || offered < 0.0f)
            return;
        if (priority > best)
        {
            value = offered;
            best = priority;
        }
        else if (offered > value)
            value = offered;
    }
};
} // namespace

LayoutQuery::AxisSizes LayoutQuery::GetAxisSizes(Ref<RectTransform> rect, int32_t axis)
{
    if (!EngineObjectIsAlive(rect))
        return AxisSizes{};
    PooledList<Ref<Component>> components;
    AxisSizes sizes;
    GetAxisSizes(rect, axis, *components, sizes);
    return sizes;
}

void LayoutQuery::GetAxisSizes(Ref<RectTransform> rect, int32_t axis, ComponentList& scratch, AxisSizes& sizes)
{
    // Cleared before the liveness test, so a caller that reuses one AxisSizes in a loop does not
    // keep the previous child's sizes for a dead rectangle.
    sizes = AxisSizes{};
    if (!EngineObjectIsAlive(rect))
        return;
    rect->GetComponentsForListInternal(SR::TypeOf<ILayoutInput>(), Ref<System::Object>(&scratch));
    // Kept apart because one input can win one size and leave another unset, which then falls to a
    // lower priority.
    Resolution min;
    Resolution preferred;
    Resolution flexible;
    const int32_t count = scratch.Count();
    for (int32_t i = 0; i < count; ++i)
    {
        System::Object* component = scratch[i].Get();
        auto* behaviour = SR::RememberedDynamicCast<Behaviour>(component);
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        auto* input = SR::RememberedDynamicCast<ILayoutInput>(component);
        if (input == nullptr)
            continue;
        const int32_t priority = input->get_layoutPriority();
        min.Offer(priority, axis == 0 ? input->get_minWidth() : input->get_minHeight());
        preferred.Offer(priority, axis == 0 ? input->get_preferredWidth() : input->get_preferredHeight());
        flexible.Offer(priority, axis == 0 ? input->get_flexibleWidth() : input->get_flexibleHeight());
    }
    sizes.min = min.value;
    // Raised to the minimum only after the loop, since a later component can still change either
    // value.
    sizes.preferred = std::max(min.value, preferred.value);
    sizes.flexible = flexible.value;
}

} // namespace MirelEngine::UI
