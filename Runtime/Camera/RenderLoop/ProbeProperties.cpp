/*
 * Writes probe values under their shader names to two places, the batcher's sheet and the device's
 * built-in values, so that both hold the same numbers for the next draws. Each setter flushes
 * pending draws first, because those were collected under the previous probe. The Init functions
 * clear an applier record and send it through the matching setter, so record, sheet and device
 * start out in agreement.
 */
#include "Runtime/Camera/RenderLoop/ProbeProperties.h"

#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstring>

namespace
{
// One vector into the device's built-in values and the batcher's sheet.
void WriteVector(DrawBatcher& batcher, BuiltinShaderParamValues& builtins, const char* name, const float value[4])
{
    // A name without a built-in slot still reaches the sheet.
    const int32_t index = FindVectorParam(name);
    if (index >= 0)
        builtins.Vector(index) = {value[0], value[1], value[2], value[3]};
    batcher.SetVector(GetPropertyID(name), value, false);
}

void WriteCubemap(DrawBatcher& batcher, BuiltinShaderParamValues& builtins, const char* name, int32_t textureID)
{
    const int32_t index = FindTextureParam(name);
    if (index >= 0 && index < BuiltinShaderParamValues::kTexEnvCount)
    {
        builtins.texEnvs[index][0] = textureID;
        builtins.texEnvs[index][1] = kTexDimCube;
    }
    batcher.SetTextureId(GetPropertyID(name), textureID, kTexDimCube);
}

// The box goes out as two corners: centre (0, 1, 0) with extents (5, 2, 5) gives the minimum (-5,
// -1, -5) and the maximum (5, 3, 5). The fourth component of the minimum is not part of the corner
// and carries boxMinW.
void WriteProbe(DrawBatcher& batcher, BuiltinShaderParamValues& builtins, const ReflectionProbeBlendProbe& probe,
                int which, float boxMinW)
{
    static const char* const kNames[2][5] = {
        {"mirel_SpecCube0", "mirel_SpecCube0_HDR", "mirel_SpecCube0_BoxMin", "mirel_SpecCube0_BoxMax",
         "mirel_SpecCube0_ProbePosition"},
        {"mirel_SpecCube1", "mirel_SpecCube1_HDR", "mirel_SpecCube1_BoxMin", "mirel_SpecCube1_BoxMax",
         "mirel_SpecCube1_ProbePosition"},
    };
    const char* const* names = kNames[which];
    const float* c = probe.boxCenter;
    const float* e = probe.boxExtents;
    const float boxMin[4] = {c[0] - e[0], c[1] - e[1], c[2] - e[2], boxMinW};
    const float boxMax[4] = {c[0] + e[0], c[1] + e[1], c[2] + e[2], 1.0f};
    WriteCubemap(batcher, builtins, names[0], probe.textureID);
    WriteVector(batcher, builtins, names[1], probe.hdrDecode);
    WriteVector(batcher, builtins, names[2], boxMin);
    WriteVector(batcher, builtins, names[3], boxMax);
    WriteVector(batcher, builtins, names[4], probe.position);
}
} // namespace

void SetReflectionProbeProperties(DrawBatcher& batcher, const ReflectionProbeBlock& probes)
{
    if (batcher.GetPendingCount() != 0)
        batcher.Flush();
    GfxDevice* device = batcher.GetDevice() != nullptr ? batcher.GetDevice() : &GetGfxDevice();
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    // The blend factor travels in w of the first probe's box minimum; the second probe has a
    // constant 1 there.
    WriteProbe(batcher, builtins, probes.probes[0], 0, probes.blendFactor);
    WriteProbe(batcher, builtins, probes.probes[1], 1, 1.0f);
}

void SetLightProbeProperties(DrawBatcher& batcher, const float coefficients[27])
{
    batcher.Flush();
    // Two vectors for each of the three channels and the shared mirel_SHC make 7.
    batcher.Reserve(7);
    // Programs bind these names to the device's built-in values, so they go there as well.
    GfxDevice* device = batcher.GetDevice() != nullptr ? batcher.GetDevice() : GetGfxDevicePtr();
    BuiltinShaderParamValues* builtins = device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
    const auto write = [&](const char* name, const float value[4]) {
        if (builtins != nullptr)
            WriteVector(batcher, *builtins, name, value);
        else
            batcher.SetVector(GetPropertyID(name), value, false);
    };
    const char* const kA[3] = {"mirel_SHAr", "mirel_SHAg", "mirel_SHAb"};
    const char* const kB[3] = {"mirel_SHBr", "mirel_SHBg", "mirel_SHBb"};
    for (int channel = 0; channel < 3; ++channel)
    {
        const float* c = coefficients + 9 * channel;
        // c[6] weights the term 3z² - 1. Its z² part goes to b as 3 * c[6] and its -1 joins the
        // constant term, so c[0] = 0.5 and c[6] = 0.1 give a[3] = 0.4 and b[2] = 0.3.
        const float a[4] = {c[3], c[1], c[2], c[0] - c[6]};
        const float b[4] = {c[4], c[5], 3.0f * c[6], c[7]};
        write(kA[channel], a);
        write(kB[channel], b);
    }
    // The last coefficient of each channel, at 9 * channel + 8.
    const float shc[4] = {coefficients[8], coefficients[17], coefficients[26], 1.0f};
    write("mirel_SHC", shc);
}

void InitReflectionProbeApplier(ReflectionProbeApplier& applier, DrawBatcher& batcher, void* userData)
{
    std::memset(&applier.data, 0, sizeof(applier.data));
    applier.userData = userData;
    applier.batcher = &batcher;
    SetReflectionProbeProperties(batcher, applier.data);
}

void InitLightProbeApplier(LightProbeApplier& applier, DrawBatcher& batcher, void* userData)
{
    applier.batcher = &batcher;
    applier.userData = userData;
    std::memset(applier.coefficients, 0, sizeof(applier.coefficients));
    std::memset(applier.secondCoefficients, 0, sizeof(applier.secondCoefficients));
    // Only the first set is sent; with it cleared, the vectors written are zero except for the 1
    // in w of mirel_SHC.
    SetLightProbeProperties(batcher, applier.coefficients);
}
