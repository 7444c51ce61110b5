#pragma once

// The immediate-mode GUI's built-in resources: the clip texture, the blit, clip and clip-text
// materials, the default font and the default skin. Each is made or looked up on first use and
// kept for the life of the process. Main thread.
#include <cstdint>

class Object;
namespace Mirel
{
class Material;
}
class Texture2D;

// The clip texture's texel rule: opaque inside, transparent on the one-texel border.
uint8_t GUIClipTexel(int32_t x, int32_t y, int32_t width, int32_t height);
constexpr int32_t kGUIClipTextureSize = 16;

// "MirelGUIClip", 16 x 16 alpha, published as the global shader texture "_GUIClipTexture".
Texture2D* GetGUIClipTexture();
// From the built-in "Internal-GUITextureBlit.shader", "Internal-GUITextureClip.shader" and
// "Internal-GUITextureClipText.shader"; each makes sure the clip texture exists.
Mirel::Material* GetGUIBlitMaterial();
Mirel::Material* GetGUIClipMaterial();
Mirel::Material* GetGUIClipTextMaterial();
// The built-in "Arial.ttf" (looked up again once the remembered one is gone); null, logged, when
// missing.
Object* GetDefaultGUIFont();
// The built-in "GameSkin/GameSkin.guiskin"; null when missing.
Object* GetDefaultGUISkin();
// The font styles fall back to before the default font; 0 for none.
void SetDefaultGUIStyleFont(int32_t instanceID);
int32_t GetDefaultGUIStyleFont();
