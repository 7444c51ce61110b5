/*
 * Supplies the plain enumerations and small structs that the Metal layer passes by value; nothing
 * here owns a resource or does more than fill in fields. The enumerations are unscoped with a
 * fixed 64-bit underlying type, so an enumerator turns into an integer by itself, while an integer
 * needs a cast to go back. In a render pass, load actions and clear values open it, the viewport,
 * scissor and state enumerations shape its draws, and store actions close it. VulkanCommands.cpp
 * translates by enumerator and never casts the number, since the numberings differ in places: load
 * is 1 here and 0 in Vulkan.
 */
#pragma once

// The value types and enumerations of the Metal device layer. The numbers are Metal's own, so that
// values stored or computed by the engine for the phone's framework mean the same here.
#include <cstddef>
#include <cstdint>

namespace MirelMetal
{
using NSUInteger = uint64_t;
using NSInteger = int64_t;

// Most of the sRGB formats sit one above their linear twin, as 70 and 71 do for RGBA8, but ASTC
// breaks the pattern, so a general "plus one" rule would be wrong.
enum MTLPixelFormat : NSUInteger
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR8Snorm = 12,
    MTLPixelFormatR8Uint = 13,
    MTLPixelFormatR8Sint = 14,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Snorm = 22,
    MTLPixelFormatR16Uint = 23,
    MTLPixelFormatR16Sint = 24,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatRG8Snorm = 32,
    MTLPixelFormatRG8Uint = 33,
    MTLPixelFormatRG8Sint = 34,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatBGR5A1Unorm = 43,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Sint = 54,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Snorm = 62,
    MTLPixelFormatRG16Uint = 63,
    MTLPixelFormatRG16Sint = 64,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatRGBA8Snorm = 72,
    MTLPixelFormatRGBA8Uint = 73,
    MTLPixelFormatRGBA8Sint = 74,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRGB10A2Uint = 91,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Sint = 104,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Snorm = 112,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Sint = 114,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Sint = 124,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatBC1_RGBA = 130,
    MTLPixelFormatBC1_RGBA_sRGB = 131,
    MTLPixelFormatBC2_RGBA = 132,
    MTLPixelFormatBC2_RGBA_sRGB = 133,
    MTLPixelFormatBC3_RGBA = 134,
    MTLPixelFormatBC3_RGBA_sRGB = 135,
    MTLPixelFormatBC4_RUnorm = 140,
    MTLPixelFormatBC4_RSnorm = 141,
    MTLPixelFormatBC5_RGUnorm = 142,
    MTLPixelFormatBC5_RGSnorm = 143,
    MTLPixelFormatBC6H_RGBFloat = 150,
    MTLPixelFormatBC6H_RGBUfloat = 151,
    MTLPixelFormatBC7_RGBAUnorm = 152,
    MTLPixelFormatBC7_RGBAUnorm_sRGB = 153,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    // ASTC names just the two ends of each run. The LDR number is the sRGB number plus 18: 186
    // gives 204 for 4x4 and 200 gives 218 for 12x12. The fixed underlying type lets a variable
    // hold the unnamed numbers between them too.
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_12x12_sRGB = 200,
    MTLPixelFormatASTC_4x4_LDR = 204,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatDepth16Unorm = 250,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
};

enum MTLTextureType : NSUInteger
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

// DontCare leaves the old contents undefined, so it suits only a pass that overwrites each pixel
// it later needs.
enum MTLLoadAction : NSUInteger
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

// The numbers work as two bits, 1 for store and 2 for resolve, so 3 does both. With resolve alone,
// the multisampled contents are not kept.
enum MTLStoreAction : NSUInteger
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
};

enum MTLPrimitiveType : NSUInteger
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

// An index takes 2 bytes for UInt16 and 4 for UInt32; the range check of an indexed draw depends
// on this.
enum MTLIndexType : NSUInteger
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

enum MTLCullMode : NSUInteger
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};

enum MTLWinding : NSUInteger
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};

enum MTLTriangleFillMode : NSUInteger
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};

// The numbers combine three bits: less 1, equal 2, greater 4. LessEqual is therefore 1 + 2 = 3,
// NotEqual 1 + 4 = 5, and Always has all three.
enum MTLCompareFunction : NSUInteger
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

// Clamp stops at the ends of the stencil range and Wrap passes through them: with 8 bits,
// incrementing 255 gives 255 or 0.
enum MTLStencilOperation : NSUInteger
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

// Each OneMinus factor is one above its plain factor, for example 4 and 5 for source alpha.
// SourceAlphaSaturated, 10, has no such partner.
enum MTLBlendFactor : NSUInteger
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
    MTLBlendFactorBlendColor = 11,
    MTLBlendFactorOneMinusBlendColor = 12,
    MTLBlendFactorBlendAlpha = 13,
    MTLBlendFactorOneMinusBlendAlpha = 14,
};

// Subtract is source minus destination and ReverseSubtract the opposite; Min and Max ignore the
// blend factors.
enum MTLBlendOperation : NSUInteger
{
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

// Red 8, green 4, blue 2, alpha 1.
using MTLColorWriteMask = NSUInteger;
// 8 + 4 + 2 + 1 = 15. The bits run opposite to Vulkan's, where red is 1 and alpha 8, so a partial
// mask must be converted bit by bit.
inline constexpr MTLColorWriteMask MTLColorWriteMaskAll = 15;

enum MTLVertexFormat : NSUInteger
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatUChar2Normalized = 7,
    MTLVertexFormatUChar3Normalized = 8,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatShort2Normalized = 22,
    MTLVertexFormatShort4Normalized = 24,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
    MTLVertexFormatInt = 32,
    MTLVertexFormatUInt = 36,
    // The bytes lie in memory as blue, green, red, alpha, and the shader still receives red first.
    MTLVertexFormatUChar4Normalized_BGRA = 42,
    MTLVertexFormatHalf = 53,
};

enum MTLVertexStepFunction : NSUInteger
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
    MTLVertexStepFunctionPerInstance = 2,
};

enum MTLSamplerMinMagFilter : NSUInteger
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

// Kept apart from the min and mag filter: NotMipmapped samples the base level only, while the
// other two choose or blend levels.
enum MTLSamplerMipFilter : NSUInteger
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};

enum MTLSamplerAddressMode : NSUInteger
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeMirrorClampToEdge = 1,
    MTLSamplerAddressModeRepeat = 2,
    MTLSamplerAddressModeMirrorRepeat = 3,
    MTLSamplerAddressModeClampToZero = 4,
};

// The order matters: the command buffer tests for "not yet committed" with a less-than against
// Committed, so the two finished states must stay above it.
enum MTLCommandBufferStatus : NSUInteger
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

using MTLResourceOptions = NSUInteger;
using MTLTextureUsage = NSUInteger;
// Usage values are bits to be combined: a render target that is sampled later has 1 | 4 = 5.
inline constexpr MTLTextureUsage MTLTextureUsageShaderRead = 1;
inline constexpr MTLTextureUsage MTLTextureUsageShaderWrite = 2;
inline constexpr MTLTextureUsage MTLTextureUsageRenderTarget = 4;

struct MTLOrigin
{
    NSUInteger x = 0, y = 0, z = 0;
};

// A default size is empty in all three axes. A flat area needs a depth of 1, since the texture
// copy drops a size with a zero in it.
struct MTLSize
{
    NSUInteger width = 0, height = 0, depth = 0;
};

struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

// Sets the depth to 1, not 0, so that the region covers one layer and is not empty.
inline MTLRegion MTLRegionMake2D(NSUInteger x, NSUInteger y, NSUInteger width, NSUInteger height)
{
    return {{x, y, 0}, {width, height, 1}};
}

inline MTLRegion MTLRegionMake3D(NSUInteger x, NSUInteger y, NSUInteger z, NSUInteger width, NSUInteger height,
                                 NSUInteger depth)
{
    return {{x, y, z}, {width, height, depth}};
}

// The origin is the top left corner of the target. The default depth range is 0 to 1, but the
// default width and height are zero.
struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct MTLScissorRect
{
    NSUInteger x = 0, y = 0, width = 0, height = 0;
};

struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

inline MTLClearColor MTLClearColorMake(double red, double green, double blue, double alpha)
{
    return {red, green, blue, alpha};
}
} // namespace MirelMetal
