/*
 * Draws meshes and procedural geometry at once with whatever pass is active; nothing here sets a
 * shader. The two mesh entry points differ in how they get their matrix and share one helper,
 * which switches to the current camera's view, draws through DrawMeshSubset and puts the device
 * matrices back. The procedural calls check the device's capabilities, go straight to the device
 * and add to the frame counters by hand.
 */
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"

namespace
{
// DrawMeshNowWithMatrix's transform type and DrawMeshNow's.
constexpr int32_t kTransformTypeRotationOnly = 0;
constexpr int32_t kTransformTypeMatrix = 1;

void LogDrawError(const char* message)
{
    LogMessage(message, 0, "", 0, kLogError, 0, 0, 0);
}

void DrawMeshNowWithType(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix,
                         int32_t transformType, int32_t subMeshIndex)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // Without a camera manager or a current camera, the view already on the device is used.
    if (const CameraManager* cameras = GetCameraManagerPtr())
        if (const Camera* camera = cameras->GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    // Has to follow the view change, which would reset the world matrix.
    device.SetWorldMatrixAndType(matrix, transformType);
    if (subMeshIndex == -1)
    {
        const uint32_t count = mesh.GetSubMeshCount();
        for (uint32_t i = 0; i < count; ++i)
            DrawMeshSubset(bindings, mesh, int32_t(i), nullptr);
    }
    else
    {
        // Only -1 means all sub-meshes. Other values are clamped by DrawMeshSubset: with three
        // sub-meshes, both 5 and -2 draw index 2.
        DrawMeshSubset(bindings, mesh, subMeshIndex, nullptr);
    }
    // The view first: setting it resets the world matrix.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace

namespace Graphics
{
void DrawMeshNowWithMatrix(const ShaderChannelBindings& bindings, Mesh& mesh, const Vector3f& position,
                           const Quaternionf& rotation, int32_t subMeshIndex)
{
    // No scale goes into this matrix, in keeping with the rotation-only type it is passed with.
    Matrix4x4f matrix;
    QuaternionToMatrix(rotation, matrix);
    matrix.SetPosition(position);
    DrawMeshNowWithType(bindings, mesh, matrix, kTransformTypeRotationOnly, subMeshIndex);
}

void DrawMeshNow(const ShaderChannelBindings& bindings, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMeshIndex)
{
    DrawMeshNowWithType(bindings, mesh, matrix, kTransformTypeMatrix, subMeshIndex);
}

void DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    // A count of 1 needs no instancing support, so it passes on every device.
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        LogDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    // Vertices over all instances: 6 vertices drawn 10 times add 60.
    const int32_t k = vertexCount * instanceCount;
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.drawCalls += 1;
    stats.batches += 1;
    stats.triangles += k;
    stats.primitives += k;
    stats.vertices += k;
}

void DrawProceduralIndirect(int32_t topology, int32_t argumentsBuffer, uint32_t argumentsOffset)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Both capabilities are tested before the buffer, so a device lacking either reports that
    // first, whatever buffer was passed.
    if (!caps.hasInstancing || !caps.supportsComputeShaders)
    {
        LogDrawError("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (argumentsBuffer == 0)
    {
        LogDrawError("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, argumentsBuffer, argumentsOffset);
    // The real counts sit in the arguments buffer and are not read here, so each counter just goes
    // up by one.
    GfxDeviceStats& stats = device.GetFrameStats();
    stats.drawCalls += 1;
    stats.batches += 1;
    stats.triangles += 1;
    stats.primitives += 1;
    stats.vertices += 1;
}
} // namespace Graphics

// The mask argument has no effect, since DrawMeshSubset picks the streams by the bindings' own
// channel mask. View and world matrices are used as they stand, so the caller sets them
// beforehand.
void DrawMeshForGUI(const ShaderChannelBindings& bindings, Mesh& mesh, uint32_t /*channelMask*/)
{
    // Every device of this system takes the mesh's own buffers; the copy through the dynamic
    // buffer is for renderer kinds none of them reports.
    DrawMeshSubset(bindings, mesh, 0, nullptr);
}
