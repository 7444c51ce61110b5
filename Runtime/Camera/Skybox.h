#pragma once

class Camera;
namespace Mirel
{
class Material;
}

// Draws the sky material around the camera.
void RenderSkybox(Mirel::Material* material, const Camera& camera);
