/*
 * Holds the ids of the device command stream in one X-macro table and expands it into an enum, so
 * a name and its number are written down once. The reading side takes a u32 from the stream,
 * checks it with IsGfxCommandId and then switches on the kGfxCmd_ constants. A new command needs a
 * row here, a writer, and a decoder that reads the same payload. With a row but no decoder, the id
 * passes the check and then ends in the worker's not-handled path, which marks the stream broken.
 */
#pragma once

#include <cstdint>

// The command ids of the device command stream. A command is its u32 id followed by the payload
// blocks the id alone fixes; the worker dispatches on id - kGfxCommandFirst.

#define MIREL_GFX_COMMANDS(X) \
    X(InvalidateState, 10001) \
    X(SetMaxBufferedFrames, 10003) \
    X(Clear, 10004) \
    X(SetUserBackfaceMode, 10005) \
    X(SetForceCullMode, 10006) \
    X(SetInvertProjectionMatrix, 10007) \
    X(FlushCommands, 10008) \
    X(CreateBlendState, 10009) \
    X(CreateDepthState, 10010) \
    X(CreateStencilState, 10011) \
    X(CreateRasterState, 10012) \
    X(SetBlendState, 10013) \
    X(SetDepthState, 10014) \
    X(SetStencilState, 10015) \
    X(SetRasterState, 10016) \
    X(SetSRGBWrite, 10017) \
    X(SetWorldMatrix, 10018) \
    X(SetViewMatrix, 10019) \
    X(SetProjectionMatrix, 10020) \
    X(SetLODFade, 10021) \
    X(SetWorldMirrored, 10022) \
    X(SetViewport, 10023) \
    X(SetScissorRect, 10024) \
    X(DisableScissor, 10025) \
    X(SetTextures, 10026) \
    X(SetTextureParams, 10027) \
    X(SetShaderPropertySheet, 10028) \
    X(SetShaderPropertySheetShared, 10029) \
    X(CreateGpuProgram, 10030) \
    X(SetShadersThreadable, 10031) \
    X(DestroySubProgram, 10032) \
    X(SetConstantBufferInfo, 10033) \
    X(SyncAllGeometryJobs, 10034) \
    X(SyncGeometryJobFence, 10035) \
    X(ExecuteGeometryJobs, 10036) \
    X(ExecuteDynamicVBOGeometryJobs, 10037) \
    X(BeginDynamicBatching, 10038) \
    X(AddBatchingStats, 10039) \
    X(DynamicBatchMesh, 10040) \
    X(EndDynamicBatching, 10041) \
    X(AddDrawCallStats, 10042) \
    X(AddSetPassCall, 10043) \
    X(ReleaseSharedMeshData, 10044) \
    X(ReleaseSharedTextureData, 10045) \
    X(ReleaseSharedLightData, 10046) \
    X(CreateGPUSkinningPoseBuffer, 10047) \
    X(DeleteGPUSkinningPoseBuffer, 10048) \
    X(UpdateSkinPoseBuffer, 10049) \
    X(SkinOnGPU, 10050) \
    X(CreateColorSurface, 10051) \
    X(CreateDepthSurface, 10052) \
    X(DestroyRenderSurfacePlatform, 10053) \
    X(DiscardContents, 10054) \
    X(SetRenderTargets, 10055) \
    X(ResolveColorSurface, 10056) \
    X(ResolveDepthIntoTexture, 10057) \
    X(SetSurfaceFlags, 10058) \
    X(RegisterNativeTexture, 10059) \
    X(UnregisterNativeTexture, 10060) \
    X(UploadTexture2D, 10061) \
    X(UploadTextureSubData2D, 10062) \
    X(UploadTextureCube, 10063) \
    X(UploadTexture3D, 10064) \
    X(DeleteTexture, 10065) \
    X(QueryTextureUpload, 10066) \
    X(UploadTextureSubDataRaw, 10067) \
    X(BeginFrame, 10068) \
    X(EndFrame, 10069) \
    X(PresentFrame, 10070) \
    X(FinishRendering, 10072) \
    X(InsertCPUFence, 10073) \
    X(ImmediateVertex, 10074) \
    X(ImmediateNormal, 10075) \
    X(ImmediateColor, 10076) \
    X(ImmediateTexCoordAll, 10077) \
    X(ImmediateTexCoord, 10078) \
    X(ImmediateBegin, 10079) \
    X(ImmediateEnd, 10080) \
    X(CaptureScreenshot, 10081) \
    X(ReadbackImage, 10082) \
    X(GrabIntoRenderTexture, 10083) \
    X(SetActiveContext, 10084) \
    X(ResetFrameStats, 10085) \
    X(BeginFrameStats, 10086) \
    X(EndFrameStats, 10087) \
    X(SaveDrawStats, 10088) \
    X(RestoreDrawStats, 10089) \
    X(SynchronizeStats, 10090) \
    X(SetGlobalDepthBias, 10091) \
    X(SetWireframe, 10093) \
    X(Quit, 10094) \
    X(CreateIndexBuffer, 10095) \
    X(CreateVertexBuffer, 10096) \
    X(DeleteBuffer, 10097) \
    X(UpdateBuffer, 10098) \
    X(EndBufferWrite, 10099) \
    X(GetVertexDeclaration, 10100) \
    X(DrawBuffers, 10101) \
    X(CommitDynamicVBOChunk, 10102) \
    X(DrawDynamicVBOChunk, 10103) \
    X(SetDynamicVBOFrame, 10104) \
    X(CallDisplayList, 10105) \
    X(EndDisplayList, 10106) \
    X(AllocRenderSurface, 10113) \
    X(CopyRenderSurfaceDesc, 10114) \
    X(DeallocRenderSurface, 10115) \
    X(ReleaseThreadOwnership, 10116) \
    X(AcquireThreadOwnership, 10117) \
    X(IssuePluginEvent, 10127) \
    X(IssuePluginEventAndCallback, 10128) \
    X(SetComputeBufferData, 10129) \
    X(GetComputeBufferData, 10130) \
    X(CopyComputeBufferCount, 10131) \
    X(SetRandomWriteTargetTexture, 10132) \
    X(SetRandomWriteTargetBuffer, 10133) \
    X(ClearRandomWriteTargets, 10134) \
    X(CreateComputeProgram, 10135) \
    X(DestroyComputeProgram, 10136) \
    X(ResolveComputeProgramResources, 10137) \
    X(CreateComputeConstantBuffers, 10138) \
    X(DestroyComputeConstantBuffers, 10139) \
    X(CreateComputeBuffer, 10140) \
    X(DestroyComputeBuffer, 10141) \
    X(UpdateComputeConstantBuffers, 10142) \
    X(DestroyComputeProgramHandle, 10143) \
    X(UpdateComputeResources, 10144) \
    X(DispatchComputeProgram, 10145) \
    X(DrawNullGeometry, 10146) \
    X(DrawNullGeometryIndirect, 10147) \
    X(DestroyGpuProgram, 10149) \
    X(SetAntiAliasedLines, 10150) \
    X(StereoEventA, 10151) \
    X(StereoEventB, 10152) \
    X(StereoEventC, 10153) \
    X(SetTextureName, 10156) \
    X(SetRenderSurfaceName, 10157) \
    X(SetBufferName, 10158) \
    X(SetGpuProgramName, 10159) \
    X(SetRenderPassHint, 10160) \
    X(ProcessAsyncUploads, 10161) \
    X(WaitForAsyncUpload, 10162) \
    X(SetBackBufferColorDepthSurface, 10163)

// The fixed uint32_t underlying type matches the width of an id in the stream. The enum is
// unscoped, so its names serve directly as case labels in a switch over a plain uint32_t.
enum GfxCommand : uint32_t
{
// Pastes the row's name onto the prefix: X(Clear, 10004) becomes kGfxCmd_Clear = 10004. A repeated
// name fails to compile here, but a repeated number does not: two enumerators may share a value,
// and the clash shows up first in a switch that has a case for both.
#define MIREL_GFX_COMMAND_ENUM(name, id) kGfxCmd_##name = id,
    // Rows carry their own numbers, so their order in the table does not affect the values and
    // removing a row renumbers nothing.
    MIREL_GFX_COMMANDS(MIREL_GFX_COMMAND_ENUM)
#undef MIREL_GFX_COMMAND_ENUM
};

// Subtracting this gives a zero-based index: Clear is 10004 - 10001 = 3. In unsigned arithmetic an
// id below the first wraps to a huge value (0 gives 4294957295), so one upper-bound test on the
// index covers both sides.
constexpr uint32_t kGfxCommandFirst = 10001;
// Written by hand, not derived from the table, so a row added past the end must move it. The span
// is 10163 - 10001 + 1 = 163 numbers, of which 142 have a row; being inside the range therefore
// does not make an id valid.
constexpr uint32_t kGfxCommandLast = 10163;

// True for an id of the table; the gaps (10002, 10092, ...) name no command.
bool IsGfxCommandId(uint32_t id);
// The command's name, or null for an id outside the table.
const char* GetGfxCommandName(uint32_t id);
