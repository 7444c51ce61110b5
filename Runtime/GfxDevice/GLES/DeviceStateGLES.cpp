/*
 * Filters redundant program, texture and sampler changes against the device's record of what it
 * last set. Each texture unit remembers its texture and inline sampler kind, and invalidation puts
 * these records back to their defaults. Programs are compared with the call layer's current one
 * instead.
 */
#include "Runtime/GfxDevice/GLES/DeviceStateGLES.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>

namespace
{
// Kind 0 point/clamp, 1 bilinear/clamp, 2 point/repeat, 3 bilinear/repeat; no anisotropy.
GLuint MakeInlineSampler(GLCallLayerGLES& layer, int32_t kind)
{
    GLuint sampler = 0;
    layer.gl.GenSamplers(1, &sampler);
    // Bit 0 picks the filter and values from 2 up the wrap: kind 2 is nearest with repeat, kind 3
    // linear with repeat.
    const GLint filter = (kind & 1) != 0 ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = kind >= 2 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    layer.gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    layer.gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    for (GLenum axis : {GLenum(GL_TEXTURE_WRAP_S), GLenum(GL_TEXTURE_WRAP_T), GLenum(GL_TEXTURE_WRAP_R)})
        layer.gl.SamplerParameteri(sampler, axis, wrap);
    return sampler;
}
} // namespace

void DeviceStateGLES::InvalidateTextureUnits()
{
    for (TextureUnit& unit : textureUnits)
        unit = TextureUnit();
    // No unit has index -1, so the next bind selects its unit again. The inline sampler objects
    // survive, since only bindings are forgotten.
    activeUnit = -1;
    boundProgram = GLuint(-1);
}

void SetDeviceProgram(DeviceStateGLES& state, GLuint program, bool hasTessellation, int32_t patchVertexCount)
{
    GLCallLayerGLES& layer = *state.callLayer;
    if (layer.GetCurrentProgram() != program)
        layer.UseProgram(program, hasTessellation);
    // Set even when the program is unchanged, because the patch size may differ between calls.
    if (hasTessellation && GetGraphicsCaps().gles.hasTessellationShaders)
        layer.SetPatchVertices(patchVertexCount);
    state.dirtyMatrices |= DeviceStateGLES::kDirtyWorld | DeviceStateGLES::kDirtyView | DeviceStateGLES::kDirtyProjection;
}

void SetDeviceTexture(DeviceStateGLES& state, GLuint texture, int32_t dimension, int32_t unit,
                      int32_t inlineSamplerKind)
{
    if (unit < 0 || unit >= GLCallLayerGLES::kMaxTextureUnits)
        return;
    GLCallLayerGLES& layer = *state.callLayer;
    if (state.activeUnit != unit)
    {
        // GL binds a texture to the active unit, so the unit must be selected before BindTexture
        // below.
        layer.ActiveTexture(unit);
        state.activeUnit = unit;
    }
    DeviceStateGLES::TextureUnit& record = state.textureUnits[unit];
    if (GetGraphicsCaps().supportsComputeShaders && record.inlineSamplerKind != inlineSamplerKind)
    {
        // Sampler 0 hands filtering and wrapping back to the texture's own parameters.
        GLuint sampler = 0;
        if (inlineSamplerKind >= 0 && inlineSamplerKind < 4)
        {
            GLuint& made = state.inlineSamplers[inlineSamplerKind];
            if (made == 0)
                made = MakeInlineSampler(layer, inlineSamplerKind);
            sampler = made;
        }
        layer.BindSampler(unit, sampler);
        record.inlineSamplerKind = inlineSamplerKind;
    }
    // Taken before the count grows: with 2 units in use, a bind to unit 2 is issued whatever its
    // record says.
    const bool counted = unit < state.unitsInUse;
    state.unitsInUse = std::max(state.unitsInUse, unit + 1);
    if (counted && record.texture == texture)
        return;
    layer.BindTexture(texture, dimension);
    record.texture = texture;
    record.dimension = dimension;
}
