#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Graphics/Material.h"

// The renderer: what makes a game object visible, as far as scripts read and set its material
// slots and switch it on and off. The engine has no native renderer component yet, so the slots
// (references to engine materials) live in a managed field of this behaviour; the shared and the
// own materials are then one array, and every read hands out a copy of it while every write stores
// a copy of what it is given. Only material makes an own instance: it copies the first slot's
// material once, every value included, and keeps the copy there, so that setting its properties
// changes this renderer alone; nothing else holds the copy, so it is destroyed at once with the
// renderer. Its
// managed name is "MirelEngine.Rendering.Renderer": the engine's class table maps
// "MirelEngine.Renderer" to the native renderer class, which component lookups would then search
// for instead of this script. Main thread only.
namespace MirelEngine
{

class Renderer : public MonoBehaviour
{
    MIREL_CLASS(Renderer, MonoBehaviour, "MirelEngine.Rendering", "Renderer")
    using MaterialArray = Material::MaterialArray;

    MIREL_FIELD_F(Ref<MaterialArray>, m_Materials, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    // The copy material made, while it is still in the first slot.
    MIREL_FIELD_F(Ref<Material>, m_OwnMaterial, Mirel::ScriptRuntime::kFieldPrivate);
    // The lightmap the renderer is baked into: -1 for none, 0..253 a baked lightmap, 254 and up
    // the engine's own marks (not baked, or lit another way).
    MIREL_FIELD_F(int32_t, m_LightmapIndex, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = -1;

    // Copies of the slots; an empty array for a renderer without any.
    Ref<MaterialArray> get_sharedMaterials() { return CopyOf(m_Materials); }
    void set_sharedMaterials(Ref<MaterialArray> value) { m_Materials = CopyOf(value); }
    Ref<MaterialArray> get_materials() { return CopyOf(m_Materials); }
    void set_materials(Ref<MaterialArray> value) { m_Materials = CopyOf(value); }
    // The renderer's own instance of the first slot's material (made on the first read), or null
    // without one; setting it makes the slots that one material.
    Ref<Material> get_material();
    void set_material(Ref<Material> value);
    MIREL_METHOD(get_sharedMaterials)
    MIREL_METHOD(set_sharedMaterials)
    MIREL_METHOD(get_materials)
    MIREL_METHOD(set_materials)
    MIREL_METHOD(get_material)
    MIREL_METHOD(set_material)

    int32_t get_lightmapIndex() const { return m_LightmapIndex; }
    void set_lightmapIndex(int32_t value) { m_LightmapIndex = value; }
    MIREL_METHOD(get_lightmapIndex)
    MIREL_METHOD(set_lightmapIndex)

    // The own instance goes with the renderer.
    void OnDestroy();
    MIREL_METHOD(OnDestroy)

private:
    static Ref<MaterialArray> CopyOf(Ref<MaterialArray> source);
};

} // namespace MirelEngine
