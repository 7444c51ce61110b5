#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"

// The skinned mesh renderer, as far as scripts set its mesh and the weights of that mesh's blend
// shapes. It is a plain behaviour until the engine has its native skinned renderer: the weights
// are kept, one per blend shape of the shared mesh, and nothing draws them yet. A weight never set
// reads as 0, as does any index past the mesh's blend shapes; setting one outside them is logged
// and changes nothing. Main thread only.
namespace MirelEngine
{

class SkinnedMeshRenderer : public MonoBehaviour
{
    MIREL_CLASS(SkinnedMeshRenderer, MonoBehaviour, "MirelEngine.Rendering", "SkinnedMeshRenderer")
    using WeightArray = Mirel::ScriptRuntime::ManagedArray<float>;

    MIREL_FIELD_F(Ref<Mesh>, m_Mesh, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // By blend-shape index; grown to the mesh's count on the first write.
    MIREL_FIELD_F(Ref<WeightArray>, m_BlendShapeWeights, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<Mesh> get_sharedMesh() { return m_Mesh; }
    void set_sharedMesh(Ref<Mesh> value) { m_Mesh = value; }
    MIREL_METHOD(get_sharedMesh)
    MIREL_METHOD(set_sharedMesh)

    float GetBlendShapeWeight(int32_t index);
    void SetBlendShapeWeight(int32_t index, float value);
    MIREL_METHOD(GetBlendShapeWeight)
    MIREL_METHOD(SetBlendShapeWeight)

private:
    int32_t BlendShapeCount();
};

} // namespace MirelEngine
