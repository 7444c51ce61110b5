#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Serialize/PPtr.h"

// The skybox component that gives its camera a sky of its own, and the drawing of a sky material.

namespace Mirel
{
class Material;
}
class Camera;
class GfxDevice;

// The component that gives its camera a sky of its own (class id 45): a camera whose game object
// carries an enabled one draws this material instead of the render settings' skybox material when
// it clears with the sky. It joins no manager; the camera looks it up. Main thread.
class Skybox : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Skybox, Behaviour, 45)

public:
    explicit Skybox(MemoryLabel label) : Behaviour(label) {}

    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    // The custom sky material, or null when none is set or it no longer resolves to a material.
    Mirel::Material* GetMaterial() const;
    // Stores the material's instance id (0 for none).
    void SetMaterial(Mirel::Material* material);

private:
    PPtr<Mirel::Material> m_CustomSkybox;
};

// Draws the sky material around the camera: a material of exactly six passes whose shader does
// not ask for the procedural mesh draws the cube face by face (face i with pass i); any other
// material draws the generated sphere with each of its drawing passes. The device's matrices are
// put back before it returns. Nothing for a null material. Main thread, with a device.
void RenderSkybox(Mirel::Material* material, const Camera& camera);

// Pieces of the sky drawing for code that sets up its own matrices (the GI environment capture):
// pass i of the material's active sub-shader over face i of the cube (+z, -z, +x, -x, +y, -y),
// and every drawing pass over the generated sphere. Nothing for a pass that does not exist.
void DrawSkyboxCubeFace(Mirel::Material& material, int32_t pass);
void DrawSkyboxOverSphere(Mirel::Material& material);

// The sky's lighting: the render settings' sun as the main light (or none), no vertex lights and
// a flat ambient term (every spherical-harmonics vector zero but "mirel_SHC" w = 1).
void SetupSkyboxLighting(GfxDevice& device);

// Deletes the cube's and the sphere's device vertex buffers while a device exists; the next draw
// makes them again. Also part of the device resources' shut-down.
void ReleaseSkyboxBuffers();
