/*
 * Keeps blend-shape weights in an array that the setter makes or grows on demand, so the getter
 * must accept one that is null or shorter than the mesh's shape count.
 */
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace MirelEngine
{

int32_t SkinnedMeshRenderer::BlendShapeCount()
{
    // Without a live mesh the count is 0, which puts every index out of range for both methods
    // below.
    return EngineObjectIsAlive(Ref<Object>(m_Mesh.Get())) ? m_Mesh->get_blendShapeCount() : 0;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index)
{
    if (index < 0 || index >= BlendShapeCount() || m_BlendShapeWeights.IsNull() || index >= m_BlendShapeWeights->GetLength())
        return 0.0f;
    return (*m_BlendShapeWeights)[index];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    const int32_t count = BlendShapeCount();
    if (index < 0 || index >= count)
    {
        const std::string text = "Array index (" + std::to_string(index) + ") is out of bounds (size=" + std::to_string(count) + ")";
        Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str())));
        return;
    }
    // Only ever grows: with 3 weights and 5 shapes, a new array of 5 takes over the first 3; a
    // longer array stays as it is.
    if (m_BlendShapeWeights.IsNull() || m_BlendShapeWeights->GetLength() < count)
    {
        Ref<WeightArray> grown = WeightArray::New(count);
        const int32_t kept = m_BlendShapeWeights.IsNull() ? 0 : m_BlendShapeWeights->GetLength();
        for (int32_t i = 0; i < kept; ++i)
            (*grown)[i] = (*m_BlendShapeWeights)[i];
        m_BlendShapeWeights = grown;
    }
    (*m_BlendShapeWeights)[index] = value;
}

} // namespace MirelEngine
