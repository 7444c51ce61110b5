#pragma once

// How a loft layer copies itself onto another game object: a layer of its own class is added
// there and given this one's fields, and this layer lets its built arrays go (its next build makes
// them again). A copied surface loft that was the source object's own loft follows to the
// target's. Main thread.
#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Kits::Splines
{
template <class Layer>
Mirel::ScriptRuntime::Ref<Layer> CopyLayerTo(Layer& layer, const Mirel::ScriptRuntime::Ref<MirelEngine::GameObject>& target)
{
    if (target.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    Mirel::ScriptRuntime::Ref<Layer> copy = target->template AddComponent<Layer>();
    LoftLayerBase::CopyComponent(Mirel::ScriptRuntime::Ref<MirelEngine::Component>(&layer),
                                 Mirel::ScriptRuntime::Ref<MirelEngine::Component>(copy.Get()));
    layer.verts = nullptr;
    layer.uvs = nullptr;
    layer.colours = nullptr;
    layer.tris = nullptr;
    return copy;
}

template <class Layer>
void FollowSurfaceLoft(Layer& layer, const Mirel::ScriptRuntime::Ref<Layer>& copy,
                       const Mirel::ScriptRuntime::Ref<MirelEngine::GameObject>& target)
{
    Mirel::ScriptRuntime::Ref<LoftObject> own = layer.get_gameObject()->template GetComponent<LoftObject>();
    if (Alive(Mirel::ScriptRuntime::Ref<MirelEngine::Object>(own.Get())) && copy->surfaceLoft.GetObject() == own.GetObject())
        copy->surfaceLoft = target->template GetComponent<LoftObject>();
}
} // namespace Kits::Splines
