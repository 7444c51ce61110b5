#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/ObjectPool.h"

#include <cstdint>

// MirelEngine.UI.LayoutRebuildEntry: the pooled canvas element that rebuilds the layout below one
// root. RequestLayout finds the root of a changed rectangle (the topmost of the unbroken chain of
// enclosing layout groups) and queues an entry for it; in the registry's Layout stage the entry
// runs the four passes over the root's subtree: the horizontal sizes bottom-up, the horizontal
// rectangles top-down, then the same for the vertical axis. Entries are equal when their roots
// are, so requesting one root several times before the pass queues one rebuild. A queued entry
// goes back to the pool when the registry completes it. Main thread only.
namespace MirelEngine::UI
{

class LayoutRebuildEntry final : public System::Object, public ICanvasElement
{
    MIREL_CLASS(LayoutRebuildEntry, System::Object, "MirelEngine.UI", "LayoutRebuildEntry")
    MIREL_IMPLEMENTS(ICanvasElement)
    using Pool = ObjectPool<Ref<LayoutRebuildEntry>>;
    using ComponentList = System::Collections::Generic::List<Ref<Component>>;

    static constexpr const char* kTextLabel = "Layout rebuild entry for ";

    MIREL_FIELD_F(Ref<RectTransform>, m_Root, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, m_CachedHash, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(Ref<Pool>, s_Rebuilders, Mirel::ScriptRuntime::kFieldPrivate);

    // Asks for a rebuild of the layout the rectangle belongs to; a null or destroyed one, or one
    // with no enclosing group and no driver of its own, asks for nothing.
    static void RequestLayout(Ref<RectTransform> rect);
    // The four passes below the root, now. A null root raises NullReferenceException before any
    // entry is taken from the pool.
    static void RebuildLayoutNow(Ref<RectTransform> layoutRoot);
    // Queues one entry for the root unless an equal one waits; a null or destroyed root queues
    // nothing.
    static void QueueLayoutRoot(Ref<RectTransform> layoutRoot);
    MIREL_METHOD(RequestLayout)
    MIREL_METHOD(RebuildLayoutNow)
    MIREL_METHOD(QueueLayoutRoot)

    // Removes every behaviour that is not active and enabled; other components stay, in order.
    static void RemoveInactiveBehaviours(ComponentList& components);
    // The entries' pool, made on first use.
    static Ref<Pool> SharedPool();

    void Initialize(Ref<RectTransform> controller);
    // Only the Layout stage does work.
    void Rebuild(CanvasUpdate executing) override;
    Ref<Transform> get_transform() override { return m_Root; }
    bool IsDestroyed() override;
    void LayoutComplete() override;
    void GraphicUpdateComplete() override {}
    int32_t GetHashCode() override { return m_CachedHash; }
    bool Equals(System::Object* obj) override;
    Ref<System::String> ToString() override;
    MIREL_METHOD(Initialize)
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(get_transform)
    MIREL_METHOD(IsDestroyed)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

private:
    static void EnsureStatics();
    static void Clear(Ref<LayoutRebuildEntry> entry);
    static void ReapplyDrivenProperties(Ref<RectTransform> driven);
    void RebuildNow();
};

} // namespace MirelEngine::UI
