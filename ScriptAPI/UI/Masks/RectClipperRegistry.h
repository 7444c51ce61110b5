#pragma once

#include "ScriptAPI/UI/IndexedSet.h"

// The rectangle clippers and their registry: every registered clipper applies its clipping once
// per canvas update pass, between the layout and the render stages. Main thread only.
namespace MirelEngine::UI
{

// A component that clips the graphics below it to a rectangle.
class IRectClipper
{
    MIREL_INTERFACE(IRectClipper, "MirelEngine.UI", "IRectClipper")
    virtual void ApplyClipping() = 0;
    MIREL_METHOD(ApplyClipping)

protected:
    ~IRectClipper() = default;
};

// The process-wide set of clippers, made on first use.
class RectClipperRegistry final : public System::Object
{
    MIREL_CLASS(RectClipperRegistry, System::Object, "MirelEngine.UI", "RectClipperRegistry")
    using ClipperSet = IndexedSet<Ref<IRectClipper>>;

    MIREL_STATIC_FIELD_F(Ref<RectClipperRegistry>, s_Instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ClipperSet>, m_Clippers,
                  Mirel::ScriptRuntime::kFieldPrivate) = Mirel::ScriptRuntime::New<ClipperSet>();

    static Ref<RectClipperRegistry> get_instance()
    {
        if (s_Instance.IsNull())
            s_Instance = Mirel::ScriptRuntime::New<RectClipperRegistry>();
        return s_Instance;
    }
    // A null clipper is ignored; a registered one stays once.
    static void Register(Ref<IRectClipper> clipper)
    {
        if (clipper.IsNull())
            return;
        get_instance()->m_Clippers->AddUnique(clipper);
    }
    static void Unregister(Ref<IRectClipper> clipper) { get_instance()->m_Clippers->Remove(clipper); }
    // In set order.
    void ClipAll()
    {
        for (int32_t i = 0; i < m_Clippers->Count(); ++i)
            (*m_Clippers)[i]->ApplyClipping();
    }
    MIREL_METHOD(get_instance)
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)
    MIREL_METHOD(ClipAll)
};

} // namespace MirelEngine::UI
