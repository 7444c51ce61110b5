/*
 * Lets scripts read and replace the material of a skybox, resolving the native object through Self
 * for both directions.
 */
#include "Runtime/Mono/InternalCalls/Graphics/SkyboxBindings.h"

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
Skybox* Self(ManagedObject* self)
{
    return ScriptingObjectToNative<Skybox>(&self);
}

ManagedObject* Skybox_get_material(ManagedObject* self)
{
    return ObjectToScriptingObject(Self(self)->GetMaterial());
}

// A null or destroyed material clears the reference.
void Skybox_set_material(ManagedObject* self, ManagedObject* material)
{
    // The receiver must resolve, while the material uses the OrNull conversion; with the strict
    // one a script could not clear the material.
    Self(self)->SetMaterial(ScriptingObjectToNativeOrNull<Mirel::Material>(material));
}
} // namespace

void RegisterSkyboxBindings()
{
    RegisterInternalCall("MirelEngine.Skybox::get_material()", &Skybox_get_material);
    RegisterInternalCall("MirelEngine.Skybox::set_material(MirelEngine.Material)", &Skybox_set_material);
}
