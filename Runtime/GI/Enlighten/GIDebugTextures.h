#pragma once

// Inspection of the realtime GI: any stage of a system's data (the albedo and emission the solver
// received, its irradiance and directionality outputs, the lighting of its input samples) turned
// into an ordinary texture, and that texture drawn over the screen with the renderer's lightmap
// layout on top. The texture viewer (GITextureViewer.h) decides when to rebuild and calls the
// drawing each frame. Every missing piece (record, core, buffer, mapping entry, atlas texture,
// update manager, shader) gives no texture or draws nothing, without a message. Main thread; the
// input lighting waits on the solver's worker through the update manager's flush.
//
//   Texture2D* texture = BuildGIDebugTexture(manager, systemGuid, kGITextureIrradiance);
//   DrawGIDebugTextureView(texture, 1, renderer, kGITextureIrradiance, 1.0f);
#include "Runtime/Math/Color.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

class EnlightenRuntimeManager;
class Object;
class Texture2D;
struct AABB;

// Kind 0: sized like the irradiance output, but no texels are ever produced for it.
inline constexpr int32_t kGITextureNone = 0;

// The overlay of bounds and lightmap layouts, and the view's frame when it is scaled, else when
// drawn at the texture's own size.
inline constexpr ColorRGBAf kGIDebugOverlayColor{0.49019608f, 0.6901961f, 0.98039216f, 0.37254903f};
inline constexpr ColorRGBAf kGIDebugScaledFrameColor{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAf kGIDebugFrameColor{0.9490196f, 0.72156864f, 0.26666668f, 1.0f};

// The size of the kind's texture for the live system of the GUID: 1 and 2 the albedo size (with the
// core and that texture data existing), 3, 4 and 0 the core's output size, 7 w = max(1,
// truncate(sqrt(n))) by truncate(n / w + 1) for n > 0 input samples. False for anything else.
bool GetGITextureSize(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind, int32_t& width,
                      int32_t& height);

// A new texture of the kind for the system (its first system when it is a terrain's: the whole
// terrain, chunk by chunk), named "Mirel GI textype:%d (%dx%d)"; null when any piece is missing or
// an atlas block would reach outside its atlas. The caller destroys it.
Texture2D* BuildGIDebugTexture(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind);

// The kind hashed into the GUID as seed, then the albedo update count (kinds 1 and 2) or the output
// update count (kinds 3, 4 and 7): it changes exactly when a texture of the kind may have.
Hash128 ComputeGIDebugTextureHash(const EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind);

// The input samples of the live system; -1 when the system or its input workspace is missing.
int32_t GetInputSampleCount(EnlightenRuntimeManager& manager, const Hash128& systemGuid);

// Width x height R, G, B, A bytes of the kind (1, 2 or 7) for one system into image (resized);
// false for other kinds or when a piece is missing.
bool FillGIDebugPixels(EnlightenRuntimeManager& manager, const Hash128& systemGuid, int32_t kind, int32_t width,
                       int32_t height, std::vector<uint8_t>& image);

// Where DrawGIDebugTextureView draws a width x height texture on a screen of that size: the frame
// one pixel around the texture, whose lower-left corner is (5, 5). With scale > 0 the texture fills
// that share of the screen (less a 10-pixel margin) at its aspect, else its own size.
struct GIDebugViewLayout
{
    RectInt frame;
    RectInt texture;
    ColorRGBAf frameColor;
};
GIDebugViewLayout ComputeGIDebugViewLayout(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                                           float scale);

// The twelve edges of the box, each half extent 1 % larger, in the overlay colour, in world space.
void DrawGIDebugBounds(const AABB& bounds);

// The texture in its frame (ComputeGIDebugViewLayout on the screen's size), decoded for the kind;
// with scale > 0 and a renderer, the renderer's lightmap layout on top in wireframe: a mesh
// renderer's UVs (layout mode 1 realtime, 0 static, -1 none), a terrain's GI patch mesh. The
// device's viewport and matrices are as they were afterwards.
void DrawGIDebugTextureView(Texture2D* texture, int32_t layoutMode, Object* renderer, int32_t kind, float scale);

// The debug materials are made on first use and kept; this destroys them (the next use makes them
// again), for owners of a scene that must leave no object behind.
void ReleaseGIDebugMaterials();
