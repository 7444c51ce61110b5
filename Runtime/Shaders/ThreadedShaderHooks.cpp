/*
 * Packs a program's values and notes, for a display list being recorded, which property supplied
 * each of them, so that the value can be looked up again from another sheet.
 * PrepareValuesWithPatches makes the patches and ResolvePatch later turns one patch and a sheet
 * into the bytes of its value. The flat functions carry a whole sheet as plain bytes and hand it
 * to a device. All of them are reached through the kHooks table, which InstallThreadedShaderHooks
 * sets or removes.
 */
#include "Runtime/Shaders/ThreadedShaderHooks.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Textures/BuiltinTextures.h"

#include <cstring>

namespace
{
void AddValuePatches(const std::vector<GpuProgramValueDependency>& from, std::vector<DisplayListPatch>& to)
{
    // Appends to what the list already holds. The last two fields are zero because only texture
    // patches use them.
    for (const GpuProgramValueDependency& d : from)
        to.push_back({d.position, d.propertyID, int64_t(d.streamOffset), 0, 0});
}

bool PrepareValuesWithPatches(GpuProgramParameters& parameters, const ShaderPropertySheet* material,
                              const ShaderPropertySheet* global, GpuProgramParamsStream& out,
                              DisplayListPatchLists* patches)
{
    bool anyTextureMissing = false;
    if (patches == nullptr)
    {
        PrepareValues(parameters, material, global, out, nullptr, anyTextureMissing);
        return anyTextureMissing;
    }
    // Reused by the thread that records; only the device's thread does.
    thread_local GpuProgramDependencyRecorder dependencies;
    // The recorder outlives the call, so the entries of the last program must go, or they would be
    // added again as patches of this one.
    dependencies.Clear();
    PrepareValues(parameters, material, global, out, &dependencies, anyTextureMissing);
    AddValuePatches(dependencies.floats, patches->kinds[kDisplayListPatchFloat]);
    AddValuePatches(dependencies.vectors, patches->kinds[kDisplayListPatchVector]);
    AddValuePatches(dependencies.matrices, patches->kinds[kDisplayListPatchMatrix]);
    // Textures also carry their unit and sampler index, which ResolvePatch puts in front of the
    // texture id.
    for (const GpuProgramTextureDependency& d : dependencies.textures)
        patches->kinds[kDisplayListPatchTexture].push_back(
            {d.position, d.propertyID, int64_t(d.streamOffset), d.textureUnit, d.samplerIndex});
    AddValuePatches(dependencies.buffers, patches->kinds[kDisplayListPatchBuffer]);
    return anyTextureMissing;
}

// The value offset of the patch in the sheet: the cached one while it lies inside the values,
// else found by name; -1 when the sheet has none.
int32_t PatchOffset(const ShaderPropertySheet& sheet, ShaderPropertyKind kind, const DisplayListPatch& patch,
                    uint32_t bytes)
{
    // The sum is made in size_t and may equal the buffer size: a 16-byte vector at 16 fits a
    // buffer of 32, but in one of 28 it falls through to the search by name.
    if (patch.cachedOffset >= 0 && size_t(patch.cachedOffset) + bytes <= sheet.GetValueBufferSize())
        return patch.cachedOffset;
    return sheet.FindProperty(kind, patch.nameId);
}

void ResolvePatch(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                  void* out)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint32_t size = kDisplayListPatchValueSize[kind];
    // The caller's memory must hold the full size of the kind. These zeroes are the result for a
    // float, vector or buffer that is not found, or when there is no sheet.
    std::memset(out, 0, size);
    switch (kind)
    {
    case kDisplayListPatchFloat:
    {
        const int32_t at = sheet != nullptr ? PatchOffset(*sheet, kShaderPropertyFloat, patch, 4) : -1;
        if (at >= 0)
        {
            const float value = sheet->ReadFloatAt(uint32_t(at));
            std::memcpy(out, &value, 4);
        }
        break;
    }
    case kDisplayListPatchVector:
    {
        const int32_t at = sheet != nullptr ? PatchOffset(*sheet, kShaderPropertyVector, patch, 16) : -1;
        if (at >= 0)
        {
            const ShaderVector4 value = sheet->ReadVectorAt(uint32_t(at));
            std::memcpy(out, &value, 16);
        }
        break;
    }
    case kDisplayListPatchMatrix:
    {
        // A matrix that is not found becomes the identity, since zeroes would collapse every
        // position it transforms.
        const int32_t at = sheet != nullptr ? PatchOffset(*sheet, kShaderPropertyMatrix, patch, 64) : -1;
        if (at >= 0)
            std::memcpy(out, sheet->ReadMatrixAt(uint32_t(at)).GetPtr(), 64);
        else
            std::memcpy(out, kIdentity, 64);
        break;
    }
    case kDisplayListPatchTexture:
    {
        // A texture found nowhere when recording stays unbound.
        if (patch.cachedOffset < 0 || sheet == nullptr ||
            size_t(patch.cachedOffset) + sizeof(TexturePropertyValue) > sheet->GetValueBufferSize())
            break;
        // Textures use the recorded offset alone, with no search by name. The result is three
        // integers: unit, sampler index and texture id, where id 0 gives way to the default
        // texture of the value's dimension.
        const TexturePropertyValue value = sheet->ReadTextureAt(uint32_t(patch.cachedOffset));
        const int32_t binding[3] = {patch.extraA, patch.extraB,
                                    value.textureId != 0 ? value.textureId
                                                         : int32_t(GetDefaultTextureId(value.dimension))};
        std::memcpy(out, binding, sizeof(binding));
        break;
    }
    case kDisplayListPatchBuffer:
    {
        const int32_t at = sheet != nullptr ? PatchOffset(*sheet, kShaderPropertyBuffer, patch, 4) : -1;
        if (at >= 0)
        {
            const int32_t value = sheet->ReadBufferAt(uint32_t(at));
            std::memcpy(out, &value, 4);
        }
        break;
    }
    default:
        break;
    }
}

size_t FlatSize(const ShaderPropertySheet& sheet)
{
    return sheet.FlatSize();
}

void WriteFlat(const ShaderPropertySheet& sheet, void* destination)
{
    // The destination needs room for the number of bytes that FlatSize gives for the same sheet.
    sheet.WriteFlat(destination);
}

void SetFlatProperties(GfxDevice& device, const void* bytes, size_t size)
{
    // A view of the bytes for the one call; the device takes what it needs before returning.
    ShaderPropertySheet sheet(kMemShader);
    // Bytes that cannot be read leave the device's properties as they were.
    if (sheet.ReadFlat(bytes, size))
        device.SetShaderProperties(sheet);
}

// The entries must stand in the order of the fields of ThreadedShaderHooks. The table has static
// lifetime because its address is what gets installed.
const ThreadedShaderHooks kHooks = {&PrepareValuesWithPatches, &ResolvePatch, &FlatSize, &WriteFlat,
                                    &SetFlatProperties};
} // namespace

void InstallThreadedShaderHooks(bool install)
{
    SetThreadedShaderHooks(install ? &kHooks : nullptr);
}
