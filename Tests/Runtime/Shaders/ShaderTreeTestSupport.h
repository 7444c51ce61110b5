/*
 * Turns short descriptions into shader trees and runs them against fake devices. The code text
 * given to MakeProgram is stored as bytes in a variant, and the devices pass program source to
 * MakeTestProgram, which sets the support flag and type from it, so a test steers the outcome
 * through a word. MakeSubShader builds on MakePass, which builds on MakeProgram and AddProgram.
 * ShaderTreeTest installs the recording device, lends out the shader and property id list, and
 * undoes its global changes afterwards.
 */
#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Shared by the run-time shader suites: devices whose programs do what their code says, and a
// fixture that builds passes and sub-shaders from light modes.
namespace ShaderTreeTesting
{
// Applying the program does nothing; what matters to a test is which program was chosen and the
// flags it carries.
class TestGpuProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Program code "reject" builds a program the device cannot run; "glsl" one of the GLSL type.
inline GpuProgram* MakeTestProgram(const char* source)
{
    // Allocated with plain new, which the plain delete in MainThreadDevice::DestroyGpuProgram
    // relies on.
    TestGpuProgram* program = new TestGpuProgram;
    // Only the exact text counts. "ok", as used by MakePass, gives a supported program with
    // implType 1, and so does any other word except "reject" and "glsl"; "reject" also has
    // implType 1 but is marked as not supported.
    program->notSupported = std::strcmp(source, "reject") == 0;
    program->implType = std::strcmp(source, "glsl") == 0 ? 6 : 1;
    return program;
}

// The threadable device of the suites.
class ProgramRecordingDevice : public RecordingGfxDevice
{
public:
    GpuProgram* CreateGpuProgram(int32_t, const char* source, GpuProgramOutput&) override
    {
        // Counts rejected programs too, so a test can tell a fresh build from the reuse of an
        // earlier one.
        ++created;
        return MakeTestProgram(source);
    }
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override
    {
        // The pointers are copied because the array belongs to the caller. They are not owned, and
        // a stage without a program overwrites the earlier entry with null.
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
            shownPrograms[i] = programs[i];
        // The base class still gets the call, so the recording it does is not lost by this
        // override.
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, parameterBuffers);
    }
    int32_t created = 0;
    const GpuProgram* shownPrograms[kShaderTypeCount] = {};
};

// A device that is not threadable: what pass application hands it, nothing more.
class MainThreadDevice : public GfxDevice
{
public:
    MainThreadDevice() : GfxDevice(kGfxRendererOpenGLES3x) {}
    // Released here while this class's overrides and state members still exist. During the base
    // destructor virtual calls no longer reach them, DestroyGpuProgram included.
    ~MainThreadDevice() override { ReleaseSharedResources(); }
    GpuProgram* CreateGpuProgram(int32_t, const char* source, GpuProgramOutput&) override
    {
        return MakeTestProgram(source);
    }
    void DestroyGpuProgram(GpuProgram* program) override { delete program; }
    void SetStencilRefBits(uint32_t bits) override
    {
        // The name is added before the base call, so that anything the base version calls on this
        // device in turn lands after it in the list.
        calls.push_back("SetStencilRefBits");
        GfxDevice::SetStencilRefBits(bits);
    }

    void Clear(uint32_t, const ColorRGBAf&, float, int32_t) override {}
    // There is one slot for each kind of state. A second creation overwrites the first and returns
    // the same address, so a test can't tell two blend states apart by pointer. The device owns
    // the slot, and the caller must not delete it. Depth, stencil and raster states work the same
    // way.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        m_Blend.sourceState = state;
        return &m_Blend;
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        m_Depth.sourceState = state;
        return &m_Depth;
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        m_Stencil.sourceState = state;
        return &m_Stencil;
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        m_Raster.sourceState = state;
        return &m_Raster;
    }
    void SetBlendState(const DeviceBlendState*) override { calls.push_back("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { calls.push_back("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { calls.push_back("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int32_t stencilRef) override
    {
        calls.push_back("SetStencilState");
        // The list holds names only, so the reference value is kept beside it; only the latest one
        // survives.
        stencilReference = stencilRef;
    }
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool) override {}
    void SetForceCullMode(int32_t) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    // The matrix setters drop their argument and the matrix getters all answer from the one
    // identity matrix, so nothing set here can be read back.
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    Matrix4x4f GetWorldViewMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Matrix; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Matrix; }
    void SetOddNegativeScale(bool) override {}
    void SetViewport(const RectInt&) override {}
    RectInt GetViewport() const override { return {}; }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return {}; }
    void SetTextures(int32_t, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureId, const GfxTextureParams&) override {}
    void SetShaderProperties(const ShaderPropertySheet&) override {}
    // Takes the place that SetShadersThreadable has in the other device. The parameters are
    // ignored, and shownPrograms keeps unowned pointers from the latest call.
    void SetShadersMainThread(const GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const[kShaderTypeCount]) override
    {
        calls.push_back("SetShadersMainThread");
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
            shownPrograms[i] = programs[i];
    }
    bool IsShaderActive(int32_t) const override { return false; }
    void DestroySubProgram(SubProgram*) override {}
    void SetRenderTargets(const RenderTargetSetup&) override {}
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t) const override { return nullptr; }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return nullptr; }
    int32_t GetActiveRenderTargetCount() const override { return {}; }
    int32_t GetRenderSurfaceRecordSize() const override { return {}; }
    // Both surface creators report failure, so this device can't serve a test that needs a render
    // target.
    bool CreateColorSurfacePlatform(RenderSurfaceBase*, int32_t) override { return false; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase*, int32_t) override { return false; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}
    void HintRenderSurface(RenderSurfaceBase*, int32_t, int32_t) override {}
    void UploadTexture2D(TextureId, int32_t, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         int32_t) override
    {
    }
    void UploadTextureSubData2D(TextureId, const uint8_t*, size_t, int32_t, const RectInt&, int32_t, int32_t) override
    {
    }
    void UploadTextureCube(TextureId, const uint8_t*, size_t, size_t, int32_t, int32_t, int32_t, uint32_t,
                           int32_t) override
    {
    }
    void UploadTexture3D(TextureId, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
    }
    void DeleteTexture(TextureId) override {}
    bool ResetsStatsAfterFrame() const override { return false; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void FinishRendering() override {}
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    void ReloadResources() override {}
    DynamicVBO* CreateDynamicVBO() override { return nullptr; }

    // Holds the names in call order, from the state setters, SetStencilRefBits and
    // SetShadersMainThread only. The device does not empty it, so a test that wants the calls of
    // one step clears it first.
    std::vector<std::string> calls;
    const GpuProgram* shownPrograms[kShaderTypeCount] = {};
    // Stays -1 until the first SetStencilState, which tells "never set" from a reference of 0.
    int32_t stencilReference = -1;

private:
    DeviceBlendState m_Blend;
    DeviceDepthState m_Depth;
    DeviceStencilState m_Stencil;
    DeviceRasterState m_Raster;
    Matrix4x4f m_Matrix = Matrix4x4f().SetIdentity();
};

// Keys({}) is the empty set, the one MakePass gives its variants.
inline ShaderKeywordSet Keys(std::initializer_list<int32_t> indices)
{
    ShaderKeywordSet set;
    for (int32_t index : indices)
        set.Enable(index);
    return set;
}

// One variant per keyword set, each with the code given.
inline Corvan::Program* MakeProgram(int32_t stage,
                                    std::initializer_list<std::pair<ShaderKeywordSet, const char*>> variants,
                                    std::vector<int32_t>* propertyIds)
{
    // The variant count is passed at construction, and the loop then adds exactly that many.
    auto* program = MIREL_NEW(Corvan::Program, kMemShader, int32_t(variants.size()), stage);
    for (const auto& [keywords, code] : variants)
    {
        // Copies the characters without the closing zero, so "ok" is stored as two bytes.
        const std::vector<uint8_t> bytes(code, code + std::strlen(code));
        auto* variant = MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst, bytes, propertyIds);
        variant->SetKeywords(keywords);
        program->AddSubProgram(variant);
    }
    return program;
}

// Drops the creator's reference once the state has the program, leaving the pass to keep it alive.
// A caller must not touch the program afterwards unless it holds a reference of its own.
inline void AddProgram(Corvan::Pass& pass, int32_t stage, Corvan::Program* program)
{
    pass.state.AddStageProgram(stage, program);
    program->Release();
}

// A pass of that light mode (none: no LIGHTMODE tag); a runnable one has a vertex and a fragment
// program, one that is not has no vertex program.
inline Corvan::Pass* MakePass(const char* lightMode, bool runnable, const char* name, std::vector<int32_t>* propertyIds)
{
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    pass->name = name;
    // The tag value is an id, so a light mode not seen before is registered in the shared tag
    // table by this lookup. With a null name the key is left out altogether.
    if (lightMode != nullptr)
        pass->tags[kShaderTagLightMode] = ShaderTagNameToID(lightMode);
    if (runnable)
        AddProgram(*pass, Corvan::kShaderStageVertex,
                   MakeProgram(Corvan::kShaderStageVertex, {{Keys({}), "ok"}}, propertyIds));
    AddProgram(*pass, Corvan::kShaderStageFragment,
               MakeProgram(Corvan::kShaderStageFragment, {{Keys({}), "ok"}}, propertyIds));
    // Has to follow the tag assignment, because the light mode is derived from the tags; called
    // earlier, a "ForwardBase" pass would be treated as having no tag.
    pass->ComputeLightMode();
    return pass;
}

// One row for MakeSubShader, for example {"ForwardBase", true, "BASE"}. The name is what PassNames
// later reports, so giving each row its own keeps the passes apart.
struct PassLayout
{
    const char* lightMode;
    bool runnable;
    const char* name;
};

// Passes are added in list order, so row i becomes GetPass(i). AddPass is not followed by a
// Release, unlike the program in AddProgram: the new pass is handed over to the sub-shader.
inline Corvan::SubShader* MakeSubShader(std::initializer_list<PassLayout> passes, int32_t lod,
                                        std::vector<int32_t>* propertyIds)
{
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    subShader->lod = lod;
    for (const PassLayout& layout : passes)
        subShader->AddPass(MakePass(layout.lightMode, layout.runnable, layout.name, propertyIds));
    return subShader;
}

// Copies the names in pass order, so the result can be compared with a plain list and stays valid
// after the sub-shader changes.
inline std::vector<std::string> PassNames(const Corvan::SubShader& subShader)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
        names.push_back(subShader.GetPass(i)->name.c_str());
    return names;
}

// The device installed and the capabilities restored around each test.
class ShaderTreeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Copied before the device is installed, so that the saved values are those from before
        // the test.
        m_SavedCaps = GetGraphicsCaps();
        SetGfxDevice(&device);
        // The queues are static and outlast a test, so leftovers from an earlier one would
        // otherwise be seen here.
        Shader::ClearRepairQueues();
    }
    void TearDown() override
    {
        Shader::ClearRepairQueues();
        // The tree goes while the device is still installed, and only then is the device taken
        // out. The device is a member of this fixture and is destroyed soon after, so it must not
        // remain the global one.
        shader.SetRuntimeShader(nullptr);
        SetGfxDevice(nullptr);
        // GetGraphicsCaps returns a reference, so this assignment writes the saved values back
        // into the global capabilities.
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The order of these members matters. Destruction runs backwards, so the shader object goes
    // before the property ids and the device, and the reference below it can only be bound once
    // shaderObject exists.
    ProgramRecordingDevice device;
    std::vector<int32_t> propertyIds;
    ShaderTesting::ShaderObject shaderObject;
    Shader& shader = *shaderObject;

private:
    GraphicsCapabilities m_SavedCaps;
};
} // namespace ShaderTreeTesting
