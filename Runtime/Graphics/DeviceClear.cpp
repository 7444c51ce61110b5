/*
 * Packs the parameter values of a pass's program stages into one stream, and clears the active
 * target either through the device or by drawing a quad. ClearRenderTarget chooses between the two
 * clears, and the drawn one receives neither the depth nor the stencil value. The drawn clear
 * borrows the device's wireframe flag and matrices, so it reads them first and puts them back
 * after the quad.
 */
#include "Runtime/Graphics/DeviceClear.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kClearShaderPassCount = 8;
}

void FillGpuProgramParameterBlocks(GpuProgramParamsStream& buffer, GpuProgram* outPrograms[kGpuProgramStageCount],
                                   const GpuProgramParameters* outParameters[kGpuProgramStageCount],
                                   const uint8_t* outBlocks[kGpuProgramStageCount],
                                   Corvan::SubProgram* const stageEntries[kGpuProgramStageCount],
                                   const ShaderPropertySheet* properties, const ShaderPropertySheet* extra)
{
    size_t offsets[kGpuProgramStageCount] = {};
    for (int32_t stage = 0; stage < kGpuProgramStageCount; ++stage)
    {
        // All three answers are written before the stage is tested, so the caller's arrays need no
        // clearing beforehand.
        outPrograms[stage] = nullptr;
        outParameters[stage] = nullptr;
        outBlocks[stage] = nullptr;
        Corvan::SubProgram* entry = stageEntries[stage];
        if (entry == nullptr)
            continue;
        GpuProgramParameters& parameters = entry->GetParameters();
        if (!parameters.IsIndexBuilt())
            parameters.EnsureIndex();
        // An offset outlives a reallocation where a pointer would not. If the stream holds 32
        // bytes and this stage adds 64, the next stage's offset is 96.
        offsets[stage] = buffer.Size();
        bool anyTextureMissing = false;
        PrepareValues(parameters, properties, extra, buffer, nullptr, anyTextureMissing);
        outPrograms[stage] = entry->GetGpuProgram();
        outParameters[stage] = &parameters;
    }
    // Only now: appending may have moved the bytes.
    for (int32_t stage = 0; stage < kGpuProgramStageCount; ++stage)
    {
        if (outParameters[stage] != nullptr)
            outBlocks[stage] = buffer.Data() + offsets[stage];
    }
}

void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil,
                       const ShaderPassContext& properties)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const RectInt viewport = device.GetViewport();
    // Any difference from the full target counts: on a 1920 x 1080 target, a 1920 x 540 viewport
    // at 0, 0 is partial.
    const bool partial = viewport.x != 0 || viewport.y != 0 || viewport.width != device.GetActiveRenderTargetWidth() ||
                         viewport.height != device.GetActiveRenderTargetHeight();
    if ((!caps.clearHonoursViewport && partial) || caps.usesShaderClear)
    {
        ClearWithShader(clearFlags, color, properties);
        return;
    }
    device.Clear(clearFlags, color, depth, stencil);
}

void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, const ShaderPassContext& properties)
{
    Shader* shader = GetInternalClearShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (tree == nullptr || tree->GetSubShaderCount() == 0)
        return;
    const Corvan::SubShader& subShader = tree->GetActiveSubShader();
    // One pass per combination of colour, depth and stencil; a shader without all of them
    // cannot clear what was asked.
    if (subShader.GetPassCount() != kClearShaderPassCount)
        return;
    // The low three flag bits are the pass index, so it stays within 0 to 7, below the count
    // checked above. Flags of 5 pick pass 5, and higher bits are dropped.
    Corvan::Pass* pass = subShader.GetPass(int32_t(clearFlags & 7u));
    // Applied before the quad begins, because it yields the channel bindings that ImmediateBegin
    // takes.
    const ShaderChannelBindings* channels = pass->Apply(0, nullptr, properties, shader);

    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // These are copies, so the setters below cannot change what is restored at the end.
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();

    // 0-1 over the target, an identity view.
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    // This also resets the world matrix, so no earlier object's transform is left to move the
    // quad.
    device.SetViewMatrix(identity);

    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();

    device.SetWireframe(wireframe);
    // The view resets the world, so it goes first.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);
}
