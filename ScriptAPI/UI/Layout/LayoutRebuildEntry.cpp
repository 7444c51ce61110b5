/*
 * Turns a layout request into one rebuild of the right subtree. RequestLayout climbs to the
 * outermost active layout group and passes it to QueueLayoutRoot, which takes an entry from the
 * shared pool and offers it to the canvas registry. Rebuild then runs the compute and driving
 * walks for one axis and after that for the other, and LayoutComplete gives the entry back.
 * RebuildLayoutNow takes the same entry through the same walks at once, without the registry. The
 * pool has to exist before an entry is taken, so the entry points call EnsureStatics first.
 */
#include "ScriptAPI/UI/Layout/LayoutRebuildEntry.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/UI/CanvasUpdateRegistry.h"
#include "ScriptAPI/UI/Layout/LayoutInterfaces.h"
#include "ScriptAPI/UI/ListPool.h"

namespace MirelEngine::UI
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
using ComponentList = LayoutRebuildEntry::ComponentList;
// A scratch component list from the pool, returned however the scope ends.
using ScratchComponents = PooledList<Ref<Component>>;

bool IsMissing(const Ref<Transform>& transform)
{
    return !EngineObjectIsAlive(transform);
}

Ref<RectTransform> AsRect(const Ref<Transform>& transform)
{
    return SR::RefCast<RectTransform>(transform);
}

// The object's active components of interface I, into the list.
template <class I>
void CollectActive(const Ref<RectTransform>& rect, const ScratchComponents& list)
{
    rect->GetComponentsForListInternal(SR::TypeOf<I>(), Ref<System::Object>(list.Get().Get()));
    LayoutRebuildEntry::RemoveInactiveBehaviours(*list);
}

// The count is read before the scratch list goes back to the pool at the end of the scope. A
// missing object counts as having none, so callers may pass the parent of a top-level object.
template <class I>
bool HasActive(const Ref<RectTransform>& rect)
{
    if (IsMissing(rect))
        return false;
    ScratchComponents list;
    CollectActive<I>(rect, list);
    return (*list).Count() > 0;
}

bool HasActiveChildDriver(const Ref<RectTransform>& rect)
{
    return HasActive<IChildLayoutDriver>(rect);
}

bool HasActiveDriver(const Ref<RectTransform>& rect)
{
    return HasActive<ILayoutDriver>(rect);
}

using InputAction = void (*)(ILayoutInput&);
using DriverAction = void (*)(ILayoutDriver&);

// Sizes flow bottom-up: the children report before their parent computes. A subtree whose top
// object has no active input is not visited.
void CalculationWalk(const Ref<RectTransform>& rect, InputAction action)
{
    if (IsMissing(rect))
        return;
    ScratchComponents list;
    CollectActive<ILayoutInput>(rect, list);
    if ((*list).Count() == 0)
        return;
    // The scratch list stays borrowed during the recursion, so each nesting level holds a list of
    // its own.
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        CalculationWalk(AsRect(rect->GetChild(i)), action);
    for (int32_t i = 0; i < (*list).Count(); ++i)
        if (auto* input = SR::RememberedDynamicCast<ILayoutInput>((*list)[i].Get()))
            action(*input);
}

// Rectangles are set top-down; an object's own-rect drivers go before its child drivers, so a
// group lays its children out within the size its fitter has just set.
void DrivingWalk(const Ref<RectTransform>& rect, DriverAction action)
{
    if (IsMissing(rect))
        return;
    ScratchComponents list;
    CollectActive<ILayoutDriver>(rect, list);
    // The walk is pruned here as well: children below an object without an active driver are not
    // reached, even if they have drivers themselves.
    if ((*list).Count() == 0)
        return;
    for (int32_t i = 0; i < (*list).Count(); ++i)
        if (auto* self = SR::RememberedDynamicCast<ISelfLayoutDriver>((*list)[i].Get()))
            action(*self);
    // The second loop skips what the first one handled, so a component that is both a self driver
    // and a child driver acts once per walk.
    for (int32_t i = 0; i < (*list).Count(); ++i)
    {
        System::Object* component = (*list)[i].Get();
        if (SR::RememberedDynamicCast<ISelfLayoutDriver>(component) == nullptr)
            if (auto* driver = SR::RememberedDynamicCast<ILayoutDriver>(component))
                action(*driver);
    }
    const int32_t children = rect->get_childCount();
    for (int32_t i = 0; i < children; ++i)
        DrivingWalk(AsRect(rect->GetChild(i)), action);
}
} // namespace

void LayoutRebuildEntry::EnsureStatics()
{
    // The pool doubles as the marker that setup has run. Without this return the reapply handler
    // would be added again on each call.
    if (!s_Rebuilders.IsNull())
        return;
    s_Rebuilders = SR::New<Pool>(nullptr, Pool::Action::Bind<&LayoutRebuildEntry::Clear>());
    RectTransform::add_reapplyDrivenProperties(
        RectTransform::ReapplyDrivenProperties::Bind<&LayoutRebuildEntry::ReapplyDrivenProperties>());
}

Ref<LayoutRebuildEntry::Pool> LayoutRebuildEntry::SharedPool()
{
    EnsureStatics();
    return s_Rebuilders;
}

// Bound as a pool action in EnsureStatics. It drops the root, so an idle entry does not hold on to
// a transform, and from here on the entry no longer matches its former root.
void LayoutRebuildEntry::Clear(Ref<LayoutRebuildEntry> entry)
{
    entry->m_Root = nullptr;
    entry->m_CachedHash = 0;
}

void LayoutRebuildEntry::ReapplyDrivenProperties(Ref<RectTransform> driven)
{
    RequestLayout(driven);
}

// Compacts in place with one read index and one write index. For A active, B disabled, C active, C
// moves to slot 1, kept ends at 2 and the last slot is cut off.
void LayoutRebuildEntry::RemoveInactiveBehaviours(ComponentList& components)
{
    int32_t kept = 0;
    const int32_t count = components.Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // The cast gives null for a component that is not a Behaviour; having no enabled state, it
        // is kept.
        auto* behaviour = SR::RememberedDynamicCast<Behaviour>(components[i].Get());
        if (behaviour != nullptr && !behaviour->get_isActiveAndEnabled())
            continue;
        // Until the first removal every kept component is already in its place.
        if (kept != i)
            components[kept] = components[i];
        ++kept;
    }
    // Cutting from the end means no remaining element has to shift.
    while (components.Count() > kept)
        components.RemoveAt(components.Count() - 1);
}

void LayoutRebuildEntry::RequestLayout(Ref<RectTransform> rect)
{
    if (IsMissing(rect))
        return;
    EnsureStatics();
    // Climb through every enclosing layout group; stop below the first ancestor that is not one.
    Ref<RectTransform> layoutRoot = rect;
    // For a label in a column that sits in a row under a plain panel, the loop moves from label to
    // column to row and stops at the panel, so the row becomes the root.
    for (;;)
    {
        Ref<RectTransform> parent = AsRect(layoutRoot->get_parent());
        if (!HasActiveChildDriver(parent))
            break;
        layoutRoot = parent;
    }
    // No enclosing group: only an object that drives something itself has a layout to rebuild.
    if (layoutRoot.Get() == rect.Get() && !HasActiveDriver(rect))
        return;
    QueueLayoutRoot(layoutRoot);
}

void LayoutRebuildEntry::RebuildLayoutNow(Ref<RectTransform> layoutRoot)
{
    if (layoutRoot.IsNull())
        SR::ThrowNullReference();
    EnsureStatics();
    Ref<LayoutRebuildEntry> entry = s_Rebuilders->Get();
    entry->Initialize(layoutRoot);
    // Back to the pool whatever a pass raised.
    struct Release
    {
        // Refers to the local entry, which is declared earlier and therefore outlives this guard.
        Ref<LayoutRebuildEntry>& entry;
        ~Release() { s_Rebuilders->Release(entry); }
    } release{entry};
    entry->RebuildNow();
}

void LayoutRebuildEntry::QueueLayoutRoot(Ref<RectTransform> layoutRoot)
{
    if (IsMissing(layoutRoot))
        return;
    EnsureStatics();
    Ref<LayoutRebuildEntry> entry = s_Rebuilders->Get();
    entry->Initialize(layoutRoot);
    // A refused entry gets no LayoutComplete call, so it is returned here; an accepted one must
    // stay out of the pool until the registry is done with it.
    if (!CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(Ref<ICanvasElement>(entry)))
        s_Rebuilders->Release(entry);
}

void LayoutRebuildEntry::Initialize(Ref<RectTransform> controller)
{
    m_Root = controller;
    // Stored so that hashing and comparing entries do not need the root, which may be destroyed
    // while the entry waits.
    m_CachedHash = controller->GetHashCode();
}

void LayoutRebuildEntry::Rebuild(CanvasUpdate executing)
{
    if (executing == CanvasUpdate::Layout)
        RebuildNow();
}

void LayoutRebuildEntry::RebuildNow()
{
    // The order matters: widths are final before any vertical input is computed, so a height may
    // depend on the width just set. Each driving walk also uses what the compute walk before it
    // stored.
    CalculationWalk(m_Root, [](ILayoutInput& input) { input.ComputeInputHorizontal(); });
    DrivingWalk(m_Root, [](ILayoutDriver& driver) { driver.ApplyLayoutHorizontal(); });
    CalculationWalk(m_Root, [](ILayoutInput& input) { input.ComputeInputVertical(); });
    DrivingWalk(m_Root, [](ILayoutDriver& driver) { driver.ApplyLayoutVertical(); });
}

bool LayoutRebuildEntry::IsDestroyed()
{
    return IsMissing(m_Root);
}

void LayoutRebuildEntry::LayoutComplete()
{
    // Releasing clears the root, so the entry must not be used for this rebuild afterwards.
    s_Rebuilders->Release(Ref<LayoutRebuildEntry>(this));
}

bool LayoutRebuildEntry::Equals(System::Object* obj)
{
    // Entries for the same root carry the same cached hash and so match; null matches nothing.
    return obj != nullptr && obj->GetHashCode() == m_CachedHash;
}

Ref<System::String> LayoutRebuildEntry::ToString()
{
    // A cleared entry has no root to ask, so the word null stands in for its text.
    Ref<System::String> root = m_Root.IsNull() ? System::String::New("null") : m_Root->ToString();
    return System::String::Concat(System::String::New(kTextLabel), root);
}

} // namespace MirelEngine::UI
