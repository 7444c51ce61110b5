#pragma once

#include "Runtime/Camera/RenderLoop/RenderObjectEntry.h"
#include "Runtime/Camera/Drawing/ReplacementShader.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// A camera's render loop: its per-camera record and the drawing of its culled objects, opaque then transparent.

class Camera;
class CullResults;
class RenderTexture;
class ShadowMapCache;
struct ShaderPassContext;
struct ShadowCullRange;

// A camera's working record for drawing its culled objects: the view it draws with, the two
// per-material lists of the current render (render queues up to 2500, and above) and the temporary
// textures the loops keep by slot; the opaque image filters run through the camera. One per camera, made with it and
// deleted with it; it holds a CullResults only during DoRenderLoop. Main thread.
struct CameraRenderLoop
{
    static constexpr int32_t kTempBufferSlotCount = 15;
    // Queues up to this one go to the opaque list.
    static constexpr int32_t kLastOpaqueQueue = 2500;

    Camera* camera;
    CullResults* cullResults;
    ShadowCullRange* shadowCullData;
    ShadowMapCache* shadowMapCache;
    Matrix4x4f viewMatrix;
    Rectf targetRect;
    Vector3f cameraPosition;
    bool sortByDepth;
    bool skipQueueCallbacks;
    bool hasReplacementShader;
    // First included, last excluded.
    int32_t queueRange[2];
    CameraRenderLoop* self;
    RenderObjectList opaqueObjects;
    RenderObjectList transparentObjects;
    RenderTexture* tempBuffers[kTempBufferSlotCount];

    // Takes the camera's view, position and target rectangle and the sort mode; empties both
    // lists (keeping their memory) and the temporary slots.
    void Prepare(bool skipQueueCallbacksFlag, bool hasReplacement);
    // Every filled slot back to the temporary pool.
    void ReleaseTempBuffers();
    void SetTempBuffer(int32_t slot, RenderTexture* texture);
    // Slot 1 is always the active render texture; a slot outside 0..14 answers null.
    RenderTexture* GetTempBuffer(int32_t slot) const;
};

CameraRenderLoop* CreateCameraRenderLoop(Camera& camera);
void DeleteCameraRenderLoop(CameraRenderLoop* loop);

// Appends one entry per drawable material of every visible node (nodes that only cast shadows
// give none) to the loop's opaque or transparent list by queue. A renderer's materials past
// 32,767 are left out with one log line; sub-set indices are kept to the 16-bit range.
void CollectRenderObjects(CameraRenderLoop& loop, const CullResults& results, const ReplacementShaderInfo& replacement);

// One camera render's drawing: the lists, the path's loop over the opaque one, the sky, the opaque
// image filters, the transparent list, and the depth textures refreshed with it.
void DoRenderLoop(CameraRenderLoop& loop, int32_t renderPath, CullResults& results, ShadowMapCache* shadowMapCache,
                  bool skipQueueCallbacks = false);

// The deferred paths' leftovers drawn forward (the deferred shading path without fog), then into
// the depth textures. Nothing for an empty list.
void RenderForwardLeftovers(int32_t renderPath, CameraRenderLoop& loop, CullResults& results, bool bindWholeTarget,
                            RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                            const RenderObjectList& leftovers);

// Draws a list into the camera's depth (mode bit 0) and depth-normals (mode bit 1) textures.
// Nothing without a depth texture or with an empty list.
void RenderListIntoDepthTextures(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                 const RenderObjectList& list, const ReplacementShaderInfo& replacement,
                                 bool bindWholeTarget, bool skipDepth, bool afterDeferred, ShaderPassContext& context);
