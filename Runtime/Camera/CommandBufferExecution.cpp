/*
 * Plays a recorded command buffer back on the device. The stream is a run of commands, each a
 * 4-byte id followed by a payload whose size depends on the id, and some drawing commands add a
 * property block. The loop checks bounds before it reads, finds where the next command starts, and
 * only then carries out the current one. Objects are recorded as ids and resolved at playback, so
 * a command whose object is gone is skipped, while a malformed stream ends playback. Targets,
 * transforms and the stencil flag are restored at the end; global shader properties stay as the
 * commands set them.
 */
#include "Runtime/Camera/CommandBufferExecution.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

using Mirel::Material;

namespace
{
// Rounds up to a multiple of alignment, which must be a power of two for the mask to work:
// Align(13, 4) is 16, and Align(12, 4) stays 12.
constexpr size_t Align(size_t position, size_t alignment)
{
    return (position + alignment - 1) & ~(alignment - 1);
}

// The render-texture colour format of shadow maps.
constexpr int32_t kShadowMapFormat = 3;
// The multi-target payload holds three arrays of eight 4-byte entries, at offsets 4, 36 and 68,
// with the depth target at 100. A larger count would run from one array into the next and past the
// local arrays that collect the surfaces.
constexpr int32_t kMaxMultiColorTargets = 8;

// Copies the bytes instead of casting the pointer, so the value needs no alignment and the access
// is well defined. It checks no bounds: the caller must already know that the payload reaches this
// far.
template <class T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Takes twelve bytes, in the order in which RenderTargetIdentifier declares its members.
RenderTargetIdentifier ReadTarget(const uint8_t* at)
{
    return RenderTargetIdentifier{Read<int32_t>(at), Read<int32_t>(at + 4), Read<int32_t>(at + 8)};
}

// Gives null for id 0, for an object that no longer exists and for one of another class, so
// callers have one test and the cast below is valid. Comparing the exact class first skips the
// inheritance check in the common case.
template <class T>
T* ResolveObject(int32_t instanceID)
{
    Object* object = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    if (object == nullptr || (object->GetClassID() != T::kClassID && !IsDerivedFrom(*object, T::kClassID)))
        return nullptr;
    return static_cast<T*>(object);
}

// Null covers both "no texture" and "a texture that cannot be rendered into". SetRenderTargetMulti
// turns that null into the back buffer's surfaces.
RenderTexture* AsRenderTexture(Texture* texture)
{
    if (texture == nullptr ||
        (texture->GetClassID() != RenderTexture::kClassID && !IsDerivedFrom(*texture, RenderTexture::kClassID)))
        return nullptr;
    return static_cast<RenderTexture*>(texture);
}

// The attribute has the compiler check the arguments against the format, which is parameter 2,
// with its values starting at parameter 3.
void LogOnce(uint32_t mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogOnce(uint32_t mode, const char* format, ...)
{
    // Longer messages are cut to 511 characters plus the terminator by vsnprintf.
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    LogMessageOnce(message, mode, 0);
}

// The passes a drawing command draws: false (logged) for an index outside -1 .. passCount - 1.
bool PassRange(int32_t pass, int32_t passCount, const char* command, int32_t& first, int32_t& end)
{
    // The result is a half-open range. With three passes, -1 gives 0 to 3, 1 gives 1 to 2, and 3
    // is refused. With no passes, -1 gives an empty range, so the callers' loops draw nothing.
    if (pass == -1)
    {
        first = 0;
        end = passCount;
        return true;
    }
    if (pass < 0 || pass >= passCount)
    {
        LogOnce(kLogError, "RenderingCommandBuffer: invalid pass index %i in %s", int(pass), command);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// What execution changed and puts back at the end.
struct SavedState
{
    // Filled before the first command runs and applied after the last, also when a malformed
    // stream ends playback early.
    DeviceTransformState transforms;
    int32_t targetCount = 0;
    RenderSurfaceHandle colors[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    RenderTexture* textures[RenderTargetSetup::kMaxColorSurfaces] = {};
    int32_t cubeFace = -1;
    bool stencilAllowed = true;
    // Set by the commands that bind targets or blit. While it is false, the final rebinding of
    // targets is skipped.
    bool targetsChanged = false;
    // The shadow map whose sampling a command changed (instance id) and its filter mode before.
    int32_t shadowMap = 0;
    int32_t shadowMapFilter = 0;
};
} // namespace

// Turns a recorded identifier into a texture, trying a built-in type first, then a direct object
// when nameID is -1, then a temporary of that name. True with a null texture is a valid answer:
// type 0, name -1 and object 0 give exactly that. False means that the name or built-in buffer was
// not found and has been logged; use is only wording for that message.
bool ResolveCommandBufferTarget(const RenderingCommandBuffer& buffer, const RenderTargetIdentifier& target,
                                const char* use, Texture*& texture)
{
    texture = nullptr;
    if (target.builtinType >= 1 && target.builtinType <= 14)
    {
        Camera* camera = GetCameraManager().GetCurrentCamera();
        // Type 1 is whatever is bound at this moment, so an earlier SetRenderTarget in the same
        // buffer changes the answer.
        if (target.builtinType == 1)
        {
            texture = RenderTexture::GetActive(0);
            return true;
        }
        // Type 2 is the current camera's target. Null is accepted here, for a camera without a
        // target texture or for no camera at all, and is not logged.
        if (target.builtinType == 2)
        {
            texture = camera != nullptr ? camera->GetTargetTexture() : nullptr;
            return true;
        }
        // The remaining built-in types are buffers of the camera's render loop. They must exist at
        // this point in the frame, so a missing one is an error, unlike for types 1 and 2.
        texture = camera != nullptr ? camera->GetRenderLoop().GetTempBuffer(target.builtinType) : nullptr;
        if (texture != nullptr)
            return true;
        LogOnce(kLogScriptingWarning,
                "CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                int(target.builtinType), buffer.GetName().c_str(), use);
        return false;
    }
    if (target.nameID == -1)
    {
        texture = ResolveObject<Texture>(target.object);
        return true;
    }
    texture = buffer.FindTemporary(target.nameID);
    if (texture != nullptr)
        return true;
    LogOnce(kLogScriptingWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
            FastPropertyName::GetName(target.nameID), buffer.GetName().c_str(), use);
    return false;
}

// Runs the commands in recorded order. The buffer is not const because temporaries are registered
// in it and released from it along the way. Both ways of ending the loop lead to the restoring
// code at the bottom, so a new error path should break out rather than return.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    if (buffer.GetCommandSize() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    SavedState saved;
    DeviceTransformState::Save(saved.transforms, device);
    // Clamped to the size of the arrays in SavedState, which the loop below fills by this count.
    saved.targetCount =
        std::clamp(device.GetActiveRenderTargetCount(), 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    for (int32_t i = 0; i < saved.targetCount; ++i)
    {
        saved.colors[i] = device.GetActiveRenderColorSurface(i);
        saved.textures[i] = RenderTexture::GetActive(i);
    }
    saved.depth = device.GetActiveRenderDepthSurface();
    saved.cubeFace = device.GetActiveCubemapFace();
    saved.stencilAllowed = context.stencilStateAllowed;
    // Commands may use stencil state whatever the caller had allowed; the caller's setting returns
    // at the end.
    context.stencilStateAllowed = true;

    const uint8_t* const stream = buffer.GetCommandBytes();
    const size_t used = buffer.GetCommandSize();
    size_t position = 0;
    // Starts at a value that is no valid id, so an error at the very first command can be told
    // from one that follows a real command.
    int32_t previous = kRenderCommandCount;
    // The command is cut short by the end of the stream: the buffer stops there.
    auto cutShort = [&](int32_t id) {
        LogOnce(kLogError, "RenderingCommandBuffer: command %d runs past the end of the recorded commands in %s",
                int(id), buffer.GetName().c_str());
    };
    while (position < used)
    {
        // A property block can end at an odd position. If one ends at 110, the next id is read at
        // 112.
        position = Align(position, 4);
        if (position + 4 > used)
        {
            cutShort(previous);
            break;
        }
        const int32_t id = Read<int32_t>(stream + position);
        // Must come before the id is used as an index into kRenderCommandPayloadSizes. Without a
        // known id the payload size is unknown too, so the rest of the stream cannot be walked.
        if (id < 0 || id >= kRenderCommandCount)
        {
            LogOnce(kLogError, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", int(id),
                    int(previous), buffer.GetName().c_str());
            break;
        }
        // A plugin event's payload begins with a 64-bit address and is aligned to 8. With the id
        // at 24, its payload starts at 32, where another command's would start at 28.
        const size_t payloadAt = Align(position + 4, id == kRenderCommandIssuePluginEvent ? 8 : 4);
        const uint32_t payloadSize = kRenderCommandPayloadSizes[id];
        // Aligning can move payloadAt beyond used, and the unsigned subtraction would then wrap to
        // a huge number, so that case is tested first.
        if (payloadAt > used || used - payloadAt < payloadSize)
        {
            cutShort(id);
            break;
        }
        const uint8_t* payload = stream + payloadAt;
        size_t next = payloadAt + payloadSize;

        // The property block of the mesh and procedural drawing commands.
        const uint8_t* block = nullptr;
        size_t blockSize = 0;
        if (id == kRenderCommandDrawMesh || id == kRenderCommandDrawProcedural ||
            id == kRenderCommandDrawProceduralIndirect)
        {
            // These three commands keep the size of their block in the last four bytes of the
            // payload. Zero or a negative size means that no block follows, and next stays at the
            // payload's end.
            const int32_t size = Read<int32_t>(payload + payloadSize - 4);
            if (size > 0)
            {
                const size_t blockAt = Align(next, 4);
                // The same two-step bounds test as for the payload, made before the block is
                // pointed to.
                if (blockAt > used || used - blockAt < size_t(size))
                {
                    cutShort(id);
                    break;
                }
                block = stream + blockAt;
                blockSize = size_t(size);
                next = blockAt + blockSize;
            }
        }
        if (id == kRenderCommandSetRenderTargetMulti)
        {
            const int32_t count = Read<int32_t>(payload);
            // Checked outside the switch, so this break ends playback instead of skipping one
            // command.
            if (count < 0 || count > kMaxMultiColorTargets)
            {
                LogOnce(kLogError,
                        "RenderingCommandBuffer: %d colour targets in SetRenderTargetMulti in %s (at most 8)",
                        int(count), buffer.GetName().c_str());
                break;
            }
        }

        // Inside the switch a break leaves just the current command. The position of the next one
        // is already known, so playback goes on after a command that could not be carried out.
        switch (id)
        {
        case kRenderCommandDrawRenderer:
        {
            Renderer* renderer = ResolveObject<Renderer>(Read<int32_t>(payload));
            Material* material = ResolveObject<Material>(Read<int32_t>(payload + 4));
            // Any of the objects may have been destroyed since recording, or the material may have
            // no shader; the command is then dropped without a log entry.
            if (renderer == nullptr || material == nullptr || material->GetShader() == nullptr)
                break;
            int32_t first = 0;
            int32_t end = 0;
            if (!PassRange(Read<int16_t>(payload + 10), material->GetPassCount(), "DrawRenderer", first, end))
                break;
            const TransformInfo& info = renderer->GetTransformInfo();
            device.SetWorldMatrixAndType(info.worldMatrix, info.transformType);
            const int32_t subset = renderer->GetSubsetIndex(Read<int16_t>(payload + 8));
            for (int32_t pass = first; pass < end; ++pass)
            {
                // SetPass gives null when the pass cannot be used, and that pass is then left out
                // while the others are still drawn.
                if (const ShaderChannelBindings* bindings = material->SetPass(pass, context, 0))
                    renderer->Render(subset, *bindings);
            }
            break;
        }
        case kRenderCommandDrawMesh:
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect:
        {
            // The three commands share a layout that starts with a 64-byte world matrix. DrawMesh
            // then has the mesh id at 64 and the material at 68, while the procedural ones have
            // the material at 64, which is why the offsets differ below.
            Mesh* mesh = nullptr;
            Material* material = nullptr;
            int32_t pass = 0;
            const char* name = nullptr;
            if (id == kRenderCommandDrawMesh)
            {
                mesh = ResolveObject<Mesh>(Read<int32_t>(payload + 64));
                material = ResolveObject<Material>(Read<int32_t>(payload + 68));
                pass = Read<int16_t>(payload + 74);
                name = "DrawMesh";
                if (mesh == nullptr)
                    break;
            }
            else
            {
                material = ResolveObject<Material>(Read<int32_t>(payload + 64));
                pass = Read<int32_t>(payload + 68);
                name = id == kRenderCommandDrawProcedural ? "DrawProcedural" : "DrawProceduralIndirect";
            }
            if (material == nullptr)
                break;
            int32_t first = 0;
            int32_t end = 0;
            if (!PassRange(pass, material->GetPassCount(), name, first, end))
                break;
            ShaderPropertySheet properties(kMemTempAlloc);
            // A block that cannot be read drops the whole draw, rather than drawing with some of
            // its properties missing. Without a block the sheet stays empty.
            if (block != nullptr && !properties.ReadFlat(block, blockSize))
                break;
            float matrix[16];
            std::memcpy(matrix, payload, sizeof matrix);
            Matrix4x4f world;
            std::memcpy(world.GetPtr(), matrix, sizeof matrix);
            device.SetWorldMatrixAndType(world, 1);
            for (int32_t p = first; p < end; ++p)
            {
                const ShaderChannelBindings* bindings = material->SetPass(p, context, 0);
                if (bindings == nullptr)
                    continue;
                // Applied after SetPass and repeated for each pass, so that the block's values
                // come on top of what the pass has just set.
                device.SetShaderProperties(properties);
                if (id == kRenderCommandDrawMesh)
                    DrawMeshSubset(*bindings, *mesh, Read<int16_t>(payload + 72), nullptr);
                else if (id == kRenderCommandDrawProcedural)
                    Graphics::DrawProcedural(Read<int32_t>(payload + 72), Read<int32_t>(payload + 76),
                                             Read<int32_t>(payload + 80));
                else
                    Graphics::DrawProceduralIndirect(Read<int32_t>(payload + 72), Read<int32_t>(payload + 76),
                                                     Read<uint32_t>(payload + 80));
            }
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            Texture* texture = nullptr;
            // An unresolved target leaves the current one bound, and later commands draw into
            // that.
            if (!ResolveCommandBufferTarget(buffer, ReadTarget(payload), "SetRenderTarget", texture))
                break;
            RenderTexture::BindAsRenderTarget(AsRenderTexture(texture), Read<int32_t>(payload + 12),
                                              Read<int32_t>(payload + 16), 0);
            saved.targetsChanged = true;
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            const int32_t count = Read<int32_t>(payload);
            // Without render texture support usable gives null throughout, so the back buffer's
            // surfaces are taken.
            const bool supported = GetGraphicsCaps().supportsRenderTextures;
            // Made on the device when needed; one that cannot be made counts as none.
            auto usable = [supported](Texture* texture) -> RenderTexture* {
                RenderTexture* renderTexture = supported ? AsRenderTexture(texture) : nullptr;
                if (renderTexture != nullptr && !renderTexture->IsCreated() && !renderTexture->Create())
                    return nullptr;
                return renderTexture;
            };
            RenderSurfaceHandle colors[kMaxMultiColorTargets] = {};
            RenderTexture* textures[kMaxMultiColorTargets] = {};
            bool resolved = true;
            // Stops at the first target that cannot be resolved. Nothing is bound until the
            // colours and the depth are all known, so a failure leaves the previous set intact.
            for (int32_t i = 0; i < count && resolved; ++i)
            {
                // Gathers one identifier from the three parallel arrays: for i = 2 the offsets are
                // 12, 44 and 76.
                const RenderTargetIdentifier target{Read<int32_t>(payload + 4 + 4 * i),
                                                    Read<int32_t>(payload + 36 + 4 * i),
                                                    Read<int32_t>(payload + 68 + 4 * i)};
                Texture* texture = nullptr;
                resolved = ResolveCommandBufferTarget(buffer, target, "SetRenderTarget color buffer", texture);
                textures[i] = usable(texture);
                colors[i] =
                    textures[i] != nullptr ? textures[i]->GetColorSurface() : device.GetBackBufferColorSurface();
            }
            Texture* depthTexture = nullptr;
            if (!resolved || !ResolveCommandBufferTarget(buffer, ReadTarget(payload + 100),
                                                         "SetRenderTarget depth buffer", depthTexture))
                break;
            RenderTexture* depthOwner = usable(depthTexture);
            const RenderSurfaceHandle depth =
                depthOwner != nullptr ? depthOwner->GetDepthSurface() : device.GetBackBufferDepthSurface();
            RenderTexture::SetActiveTargets(count, colors, depth, textures, Read<int32_t>(payload + 112),
                                            Read<int32_t>(payload + 116), 0);
            saved.targetsChanged = true;
            break;
        }
        case kRenderCommandBlit:
        {
            RenderTargetIdentifier sourceTarget = ReadTarget(payload);
            // The object id is taken out before resolving and tried afterwards as a fallback. A
            // source given by built-in type, such as a camera target that turns out null, can thus
            // still fall back to the recorded texture.
            const int32_t explicitSource = sourceTarget.object;
            sourceTarget.object = 0;
            Texture* source = nullptr;
            Texture* destination = nullptr;
            if (!ResolveCommandBufferTarget(buffer, sourceTarget, "Blit source", source))
                break;
            if (source == nullptr)
                source = ResolveObject<Texture>(explicitSource);
            if (!ResolveCommandBufferTarget(buffer, ReadTarget(payload + 12), "Blit destination", destination))
                break;
            // The material is optional: id 0, or a material that is gone, leads to the plain copy.
            if (Material* material = ResolveObject<Material>(Read<int32_t>(payload + 24)))
            {
                const float scale[2] = {1.0f, 1.0f};
                const float offset[2] = {0.0f, 0.0f};
                Graphics::BlitMaterial(source, AsRenderTexture(destination), material, Read<int16_t>(payload + 28),
                                       true, -1, scale, offset);
            }
            else
                Graphics::Blit(source, AsRenderTexture(destination));
            saved.targetsChanged = true;
            break;
        }
        case kRenderCommandClearRenderTarget:
        {
            const ColorRGBAf color{Read<float>(payload), Read<float>(payload + 4), Read<float>(payload + 8),
                                   Read<float>(payload + 12)};
            device.Clear(Read<uint32_t>(payload + 16), color, Read<float>(payload + 20), Read<int32_t>(payload + 24));
            break;
        }
        case kRenderCommandGetTemporaryRT:
        {
            const int32_t nameID = Read<int32_t>(payload);
            // The payload has the colour format at 12 and the depth at 16, while GetTempBuffer
            // takes depth before format, so the two reads are crossed on purpose.
            RenderTexture* texture =
                GetTempBufferPool().GetTempBuffer(Read<int32_t>(payload + 4), Read<int32_t>(payload + 8),
                                                  Read<int32_t>(payload + 16), Read<int32_t>(payload + 12), 0,
                                                  Read<int32_t>(payload + 24), Read<int32_t>(payload + 28));
            if (texture != nullptr)
                texture->SetFilterMode(Read<int32_t>(payload + 20));
            // The texture is published as a global property and registered in the buffer, so
            // shaders and later commands can both reach it by the same name. When the pool gives
            // nothing, null and id 0 are stored instead.
            context.properties.SetTexture(nameID, texture);
            buffer.AddTemporary(nameID, texture != nullptr ? texture->GetInstanceID() : 0);
            break;
        }
        case kRenderCommandReleaseTemporaryRT:
        {
            buffer.ReleaseTemporary(Read<int32_t>(payload));
            break;
        }
        case kRenderCommandSetGlobalFloat:
            context.properties.SetFloat(Read<int32_t>(payload), false, Read<float>(payload + 4));
            break;
        case kRenderCommandSetGlobalVector:
        {
            float value[4];
            std::memcpy(value, payload + 4, sizeof value);
            context.properties.SetVector(Read<int32_t>(payload), value, false);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            float value[16];
            std::memcpy(value, payload + 4, sizeof value);
            context.properties.SetMatrix(Read<int32_t>(payload), value);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            Texture* texture = nullptr;
            // An unresolved identifier leaves the property unchanged, whereas one that resolves to
            // null sets it to null.
            if (ResolveCommandBufferTarget(buffer, ReadTarget(payload + 4), "SetGlobalTexture", texture))
                context.properties.SetTexture(Read<int32_t>(payload), texture);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            Texture* texture = nullptr;
            if (!ResolveCommandBufferTarget(buffer, ReadTarget(payload), "Shadowmap", texture))
                break;
            RenderTexture* shadowMap = AsRenderTexture(texture);
            // Anything but a render texture in the shadow map format is ignored, so the sampling
            // of ordinary textures is not altered.
            if (shadowMap == nullptr || shadowMap->GetColorFormat() != kShadowMapFormat)
                break;
            const int32_t mode = Read<int32_t>(payload + 12);
            shadowMap->SetSamplerCompareMode(mode);
            saved.shadowMap = shadowMap->GetInstanceID();
            saved.shadowMapFilter = shadowMap->GetFilterMode();
            if (mode == 1)
                shadowMap->SetFilterMode(0);
            break;
        }
        case kRenderCommandIssuePluginEvent:
        {
            const uint64_t address = Read<uint64_t>(payload);
            // The recorded address is looked up among the functions that native plugins gave and
            // is not called directly. One that is not found is logged, and playback continues.
            if (PluginRenderEventFunction callback = FindPluginRenderEventFunction(uintptr_t(address)))
                device.IssuePluginEventCallback(callback, Read<int32_t>(payload + 8));
            else
                LogOnce(kLogError,
                        "RenderingCommandBuffer: IssuePluginEvent with a callback no native plugin gave, "
                        "in %s; skipped",
                        buffer.GetName().c_str());
            break;
        }
        default:
            break;
        }
        previous = id;
        // Uses the position worked out before the switch, which holds whether the command ran or
        // was skipped.
        position = next;
    }

    // The shadow map is looked up again: a command may have destroyed it.
    if (RenderTexture* shadowMap = ResolveObject<RenderTexture>(saved.shadowMap))
    {
        // Reached only if a command recorded a shadow map: the initial id 0 resolves to null.
        shadowMap->SetSamplerCompareMode(0);
        shadowMap->SetFilterMode(saved.shadowMapFilter);
    }
    // Rebinds the saved surfaces together with the cubemap face that was active.
    if (saved.targetsChanged)
        RenderTexture::SetActiveTargets(saved.targetCount, saved.colors, saved.depth, saved.textures, 0, saved.cubeFace,
                                        0);
    // Undoes the world matrices set by the drawing commands, whether or not the targets changed.
    DeviceTransformState::Restore(saved.transforms);
    context.stencilStateAllowed = saved.stencilAllowed;
}
