#include "ScriptAPI/Graphics/Renderer.h"

namespace MirelEngine
{

Ref<Material> Renderer::get_material()
{
    if (m_Materials.IsNull() || m_Materials->GetLength() == 0)
        return nullptr;
    Ref<Material> first = (*m_Materials)[0];
    if (!EngineObjectIsAlive(Ref<Object>(first.Get())) || first.Get() == m_OwnMaterial.Get())
        return first;
    // The copy constructor brings the shader, the saved values and the settings; the values only
    // the working properties hold (those its shader does not declare) come with the full copy.
    m_OwnMaterial = Mirel::ScriptRuntime::New<Material>(first);
    m_OwnMaterial->CopyPropertiesFromMaterial(first);
    (*m_Materials)[0] = m_OwnMaterial;
    return m_OwnMaterial;
}

void Renderer::set_material(Ref<Material> value)
{
    m_Materials = MaterialArray::New(1);
    (*m_Materials)[0] = value;
}

void Renderer::OnDestroy()
{
    if (EngineObjectIsAlive(Ref<Object>(m_OwnMaterial.Get())))
        Object::DestroyImmediate(Ref<Object>(m_OwnMaterial.Get()), false);
    m_OwnMaterial = nullptr;
}

Ref<Renderer::MaterialArray> Renderer::CopyOf(Ref<MaterialArray> source)
{
    const int32_t length = source.IsNull() ? 0 : source->GetLength();
    Ref<MaterialArray> copy = MaterialArray::New(length);
    for (int32_t i = 0; i < length; ++i)
        (*copy)[i] = (*source)[i];
    return copy;
}

} // namespace MirelEngine
