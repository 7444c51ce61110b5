#pragma once

#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Graphics/Material.h"

// MirelEngine.Skybox: the component that gives its game object's camera a sky material of its own.
// No managed field; the native side raises NullReferenceException for a null or destroyed
// receiver. Main thread, like every script.
namespace MirelEngine
{

class Skybox : public Behaviour
{
    MIREL_CLASS(Skybox, Behaviour, "MirelEngine", "Skybox")

    // Null without a material, or when the stored one is gone.
    Ref<Material> get_material() { return Ref<Material>::FromObject(s_GetMaterial(this)); }
    // Null clears it.
    void set_material(Ref<Material> value) { s_SetMaterial(this, value.Get()); }
    MIREL_METHOD(get_material)
    MIREL_METHOD(set_material)

private:
    using O = System::Object;

public:
    MIREL_BOUND_MEMBER(s_GetMaterial, O*(O*), "MirelEngine.Skybox::get_material()");
    MIREL_BOUND_MEMBER(s_SetMaterial, void(O*, O*), "MirelEngine.Skybox::set_material(MirelEngine.Material)");
};

} // namespace MirelEngine
