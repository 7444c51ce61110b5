#pragma once

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// Clearing render targets, and handing passes their program parameters.

class GpuProgram;
class ShaderPropertySheet;
struct ShaderPassContext;
namespace Corvan
{
class SubProgram;
}

// Between the renderers and the device where targets are cleared and passes handed their
// parameters. On the thread that drives the device.

constexpr int32_t kGpuProgramStageCount = 6;

// For each stage with a sub-program: its device program, its parameter list and the block of its
// values (read from properties, then extra) appended to buffer. Stages without one answer none.
// The blocks point into buffer, valid until it next grows.
void FillGpuProgramParameterBlocks(GpuProgramParamsStream& buffer, GpuProgram* outPrograms[kGpuProgramStageCount],
                                   const GpuProgramParameters* outParameters[kGpuProgramStageCount],
                                   const uint8_t* outBlocks[kGpuProgramStageCount],
                                   Corvan::SubProgram* const stageEntries[kGpuProgramStageCount],
                                   const ShaderPropertySheet* properties, const ShaderPropertySheet* extra);

// Clears the active target (GfxClearFlags). Where the device's clear would spill past a partial
// viewport, or the device asks for it, the clear is drawn with the clear shader instead, which
// writes its own depth and stencil values.
void ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil,
                       const ShaderPassContext& properties);
// Draws a 0-1 quad of colour with the clear shader's pass clearFlags & 7; nothing unless the clear
// shader's active sub-shader has its eight passes. Leaves wireframe and matrices as they were.
void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, const ShaderPassContext& properties);
