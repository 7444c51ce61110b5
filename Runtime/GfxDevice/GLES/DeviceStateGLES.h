#pragma once

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include <cstdint>

// The GL state the OpenGL ES device last set at device level, as far as the call layer's
// device-level binds need it: the texture units with their inline sampler kinds, the active unit,
// the matrices that a program change makes stale and the four inline sampler objects. One per
// device; the device grows it with its matrices and active program.
struct DeviceStateGLES
{
    struct TextureUnit
    {
        GLuint texture = GLuint(-1);
        int32_t inlineSamplerKind = 4;
        int32_t dimension = 0;
    };

    static constexpr uint32_t kDirtyWorld = 1;
    static constexpr uint32_t kDirtyView = 2;
    static constexpr uint32_t kDirtyProjection = 4;

    GLCallLayerGLES* callLayer = nullptr;
    uint32_t dirtyMatrices = 0;
    TextureUnit textureUnits[GLCallLayerGLES::kMaxTextureUnits];
    // Highest bound unit + 1.
    int32_t unitsInUse = 0;
    int32_t activeUnit = -1;
    GLuint boundProgram = GLuint(-1);
    // Point/clamp, bilinear/clamp, point/repeat, bilinear/repeat; 0 until first used.
    GLuint inlineSamplers[4] = {};

    // Forgets what the units hold, so that the next binds are issued.
    void InvalidateTextureUnits();
};

// Makes the program current when the layer has another, sets the patch size for a program with
// tessellation stages where the implementation has them, and marks the matrices stale.
void SetDeviceProgram(DeviceStateGLES& state, GLuint program, bool hasTessellation, int32_t patchVertexCount);

// Binds the texture to the unit. Inline sampler kinds 0 to 3 bind the matching inline sampler
// (made on first use) where compute shaders exist, other kinds sampler 0; a unit already holding
// the texture issues no bind.
void SetDeviceTexture(DeviceStateGLES& state, GLuint texture, int32_t dimension, int32_t unit,
                      int32_t inlineSamplerKind);
