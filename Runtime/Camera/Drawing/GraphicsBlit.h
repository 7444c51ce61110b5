#pragma once

#include "Runtime/Textures/RenderTexture.h"

#include <cstdint>

// Blits: full-screen copies of a texture into a render texture or the screen through a material.

namespace Mirel
{
class Material;
}
class Texture;

// Full-screen copies of a texture into a render texture (null: the back buffer) through a
// material: a quad over the 0-1 square under an orthographic projection, once for one pass or
// once per pass. Plain copies use the built-in "Hidden/BlitCopy" material, made on first use and
// kept until ReleaseBlitMaterial or ForgetBlitMaterial. Used by the image-filter chain, the render
// loops and scripts. Main thread (they talk to the device).
//
//   Graphics::Blit(cameraImage, nullptr);                       // onto the screen
//   Graphics::BlitMaterial(source, target, material, 1, true, -1, scale, offset);
namespace Graphics
{
// Without a source, the active target's pixels go into the destination (the current camera's
// render rectangle while one renders); otherwise every pass of the copy material draws.
void Blit(Texture* source, RenderTexture* destination);

// Draws the quad with the material's pass (-1: every pass in order) with "_MainTex" set to the
// source for the duration. The destination is bound first when setTarget is set or the active
// target is anti-aliased. A pass outside -1 .. passes - 1 is logged and draws nothing.
void BlitMaterial(Texture* source, RenderTexture* destination, Mirel::Material* material, int32_t pass, bool setTarget,
                  int32_t cubeFace, const float textureScale[2], const float textureOffset[2]);

// The copy material, made from "Hidden/BlitCopy" on first use; null (with an error) without the
// shader.
Mirel::Material* GetBlitMaterial();
// Forgets (and destroys) the copy material; the next blit makes it again.
void ReleaseBlitMaterial();
// Forgets the copy material at shut-down, leaving the hidden object to the object registry (the
// material class may be cleaned up already).
void ForgetBlitMaterial();
} // namespace Graphics

// What the image-filter chain tells the blits while it runs: a blit from inside a filter into the
// chain's destination draws with the chain source's depth, so later drawing there still tests
// against the camera's depth. Saved and put back around every chain run.
struct BlitRedirectState
{
    bool insideFilter = false;
    RenderTexture* chainSource = nullptr;
    RenderTexture* chainDestination = nullptr;
};
BlitRedirectState& GetBlitRedirectState();

// The surfaces a blit or a filter writes for a target: none (false) for a texture that cannot be
// made; the chain destination's colour with the chain source's depth while a filter runs and the
// two have one size; otherwise the texture's own surfaces, or the back buffer's without one.
bool GetBlitTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth);
