/*
 * Assembles recorded command streams by hand, runs them through ExecuteCommandBuffer or a camera
 * render, and compares the outcome with tables of cases. Three observers supply the evidence: the
 * recording device lists the calls it received, a log capture holds the messages, and a plugin
 * callback placed inside a stream samples the state while the buffer is still running. The
 * callback can reach only file-level variables, so the fixture resets those before each test. The
 * fixture also installs a device, a script mapper and a camera as globals, and its teardown takes
 * them down in an order where nothing still in use is destroyed first.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CommandBufferExecution.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/GraphicsBlit.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/CurrentCameraView.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Recorded command buffers run on a device whose programs run: what each command draws, binds and
// sets, the targets and permissions put back afterwards, the checks on the recorded bytes, and the
// camera events that run them.

namespace
{
// What a plugin callback saw while a buffer ran.
struct Probe
{
    // The number recorded in the stream with the callback. It tells which of several probes fired,
    // and the camera test reads the order of events from it.
    int32_t event;
    // Colour target 0 at the moment of the call; null is what the tests expect while the back
    // buffer is bound.
    RenderTexture* active;
    bool stencilAllowed;
    // This and the compare mode are -1 when no texture is watched, so an unwatched probe cannot be
    // mistaken for mode 0.
    int32_t filterMode;
    int32_t compareMode;
};
std::vector<Probe> s_Probes;
// Set by a test before it runs a buffer whose probe should read sampler state. The texture belongs
// to the fixture and dies in TearDown, so SetUp nulls this pointer before the next test.
RenderTexture* s_Watched = nullptr;

// Has the plain signature of a render-event callback, with no user pointer, which is why its
// results go to s_Probes. It reads live state, so its position in the stream decides what it sees.
void ProbeEvent(int32_t event)
{
    s_Probes.push_back({event, RenderTexture::GetActive(0), GetGlobalShaderPassContext().stencilStateAllowed,
                        s_Watched != nullptr ? s_Watched->GetFilterMode() : -1,
                        s_Watched != nullptr ? s_Watched->GetSamplerCompareMode() : -1});
}
// A real, callable function that is not registered with any plugin here. If it were called, event
// 3 would show up as -1003, a value no expected probe has.
void UnlistedEvent(int32_t event)
{
    s_Probes.push_back({-1000 - event, nullptr, false, -1, -1});
}

// Returns -1 for a property the sheet lacks, so a test must not use -1 as a value of its own.
// GetFloat takes an index over the whole sheet while FindPropertyIndex answers within the float
// kind, hence the added start of that kind.
float FloatOf(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t index = sheet.FindPropertyIndex(kShaderPropertyFloat, GetPropertyID(name));
    return index < 0 ? -1.0f : sheet.GetFloat(sheet.GetKindBegin(kShaderPropertyFloat) + index);
}

// Keeps the "_Inline" value of every sheet handed to it.
class CommandDevice : public MaterialTesting::ProgramDevice
{
public:
    void SetShaderProperties(const ShaderPropertySheet& properties) override
    {
        // The base class records the call first; the tests depend on that record to check the
        // order of set-up, block and draw.
        ProgramDevice::SetShaderProperties(properties);
        inlineValues.push_back(FloatOf(properties, "_Inline"));
    }
    // Gets one entry per SetShaderProperties call, with -1 for a sheet that has no such value, so
    // comparing the whole vector checks the number of calls as well as the values. ClearCalls is
    // not extended for it, so a test clears it separately.
    std::vector<float> inlineValues;
};

class RenderingCommandBufferTest : public testing::Test
{
protected:
    // Runs once, before the first SetUp. Only ProbeEvent is listed, which is what separates it
    // from UnlistedEvent in the plugin test.
    static void SetUpTestSuite() { AddNativePlugin({"probe", nullptr, &ProbeEvent, nullptr}); }

    void SetUp() override
    {
        // The returned capabilities are what TearDown writes back. They have to be taken before
        // the next line changes the global ones, or that change would outlive the test.
        m_SavedCaps = SupportRenderTextures();
        GetGraphicsCaps().npotSupportRT = kNPOTFull;
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = device.AllocRenderSurface(false);
        // The back buffer's 320 by 200 matches none of the textures made in these tests, which are
        // 64, 32, 16 or 8 wide.
        color->width = depth->width = 320;
        color->height = depth->height = 200;
        device.SetBackBufferColorDepthSurface(color, depth);
        device.DeallocRenderSurface(color);
        device.DeallocRenderSurface(depth);
        // From here on global code reaches this device; the surfaces above were set up through the
        // member directly. The shader, the camera and the textures are all made after this point.
        SetGfxDevice(&device);
        device.SetBackBufferActive();
        m_Mapper =
            static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The manager table keeps a plain pointer to an object this fixture made, so TearDown
        // empties the slot before it destroys the mapper.
        SetGlobalManager(kManagerScriptMapper, m_Mapper);
        // Being the first object handed to Keep, this shader is the last one the reverse loop in
        // TearDown destroys.
        m_Mapper->AddShader(*Keep(MaterialTesting::MakeShader({{"_MainTex", kShaderPropertyTexture, {}}}, 1, true)),
                            "Hidden/BlitCopy");
        object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = object->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        // Lets a message that is logged only once appear again in this test even if an earlier
        // test already caused it. It is done per test and not per case, so the cases of one table
        // expect different texts.
        ClearLogMessagesOnce();
        s_Probes.clear();
        s_Watched = nullptr;
        // Has to come last, so that the calls made while setting up do not count in a test's
        // totals.
        device.ClearCalls();
    }
    void TearDown() override
    {
        // Unbinds before the textures in m_Made go, so that no destroyed texture stays the active
        // target. The current camera id is cleared for the same reason before the camera's object
        // is destroyed.
        RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
        GetCameraManager().SetCurrentCameraID(0);
        for (RenderingCommandBuffer* buffer : m_Buffers)
        {
            // The temporaries go back while the pool still exists; the pool itself is destroyed
            // further down. Release then drops the reference that Buffer took over from Make.
            buffer->ReleaseTemporaries();
            buffer->Release();
        }
        // The shared blit material is let go before the loop below destroys the shader registered
        // for it.
        Graphics::ReleaseBlitMaterial();
        DestroyObjectHighLevel(object);
        // Newest first, because later objects refer to earlier ones: MakeMaterial keeps the shader
        // and then the material, so the material is destroyed before its shader.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroySingleObject(*it);
        SetGlobalManager(kManagerScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        DestroyTempBufferPool();
        SetCurrentCameraView(nullptr);
        ClearImmediateModeState();
        // The device is a member of the fixture and ends with it, so the global pointer is cleared
        // while the device is still alive and after the clean-up that may need it.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // Hands an object to the fixture for destruction and returns the same pointer, so it can wrap
    // a creating expression. It suits objects that DestroySingleObject can take; game objects are
    // destroyed through DestroyObjectHighLevel instead.
    template <class T>
    T* Keep(T* made)
    {
        m_Made.push_back(made);
        return made;
    }
    // The fixture owns the one reference made here and releases it in TearDown, so a test must not
    // release it itself. The name matters because several log messages end with it.
    RenderingCommandBuffer* Buffer(const CommandBufferWriter& writer, const char* name = "test buffer")
    {
        m_Buffers.push_back(writer.Make(name));
        return m_Buffers.back();
    }
    RenderTexture* MakeTexture(int32_t width, int32_t height, int32_t format = 0)
    {
        auto* texture = Keep(static_cast<RenderTexture*>(
            ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        return texture;
    }
    // Every pass with a vertex and a fragment program, so that each one's set-up answers bindings.
    Mirel::Material* MakeMaterial(int32_t passes)
    {
        // The loop below starts at 1: pass 0 stays as MakeTree built it, and each later pass gets
        // a program of its own for both stages.
        Corvan::RuntimeShader* tree = MaterialTesting::MakeTree({}, passes, true);
        for (int32_t i = 1; i < passes; ++i)
        {
            Corvan::Pass* pass = tree->GetSubShader(0).GetPass(i);
            std::vector<int32_t> ids;
            const std::vector<uint8_t> code = {'c'};
            for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
            {
                auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
                // One byte of code is enough, since these tests look at the calls a program's
                // set-up causes and not at compiled output.
                program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &ids));
                pass->state.AddStageProgram(stage, program);
                // Drops the reference held by this function; the pass state keeps the program from
                // here on.
                program->Release();
            }
        }
        Shader* shader =
            Keep(static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault)));
        shader->SetRuntimeShader(tree);
        // Kept after its shader, which gives the order of destruction the fixture relies on.
        return Keep(Mirel::Material::CreateMaterial(*shader, 0));
    }
    Mesh* MakeQuad()
    {
        auto* quad = Keep(static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
        const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        // Four corners in the z = 0 plane; the six indices below split them along the diagonal
        // from corner 0 to corner 2.
        quad->SetVertices(corners, 4);
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        // An EXPECT and not an ASSERT, because a fatal gtest assertion needs a function that
        // returns void.
        EXPECT_TRUE(quad->SetTrianglesFromScript(triangles, 6, 0));
        return quad;
    }
    // Reads the context that the buffers write their global values to; -1 means that the value was
    // not set.
    static float GlobalFloat(const char* name) { return FloatOf(GetGlobalShaderPassContext().properties, name); }
    // Asks only for at least one match. Where a message must come exactly once, the tests use
    // Occurrences.
    static bool Logged(const LogCapture& capture, const std::string& text)
    {
        return capture.Text().find(text) != std::string::npos;
    }
    // Restarts one character after each match, so overlapping matches count too: "aa" occurs twice
    // in "aaa". An empty search text matches at each position, 4 times in a text of 3 characters,
    // so callers handle an expected silence separately.
    static size_t Occurrences(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }

    CommandDevice device;
    GameObject* object = nullptr;
    Camera* camera = nullptr;

private:
    // Filled at the start of SetUp and written back as the last step of TearDown.
    GraphicsCapabilities m_SavedCaps;
    ScriptMapper* m_Mapper = nullptr;
    // In order of creation; TearDown walks it backwards.
    std::vector<Object*> m_Made;
    std::vector<RenderingCommandBuffer*> m_Buffers;
};

// Pass -1 of a two-pass material draws the mesh twice, the inline block handed to the device after
// each pass set-up and before its draw; a pass outside the material logs once and draws nothing; a
// mesh or material that does not resolve skips the command silently.
TEST_F(RenderingCommandBufferTest, DrawMeshDrawsThePassesAskedFor)
{
    // With two passes, -1 means two draws for each command, and 1 is the highest valid index.
    Mirel::Material* material = MakeMaterial(2);
    Mesh* mesh = MakeQuad();
    ShaderPropertySheet inlineBlock(kMemTempAlloc);
    inlineBlock.SetFloat(GetPropertyID("_Inline"), false, 3.0f);
    // A block whose counts do not fit its bytes: the draw is skipped rather than made without it.
    ShaderPropertySheet damaged(kMemTempAlloc);
    damaged.SetFloat(GetPropertyID("_Inline"), false, 3.0f);
    // The draws are counted per command, and each buffer holds two commands. A log of "" demands
    // silence, a text must appear once, and null accepts any message so long as there is one.
    struct Case
    {
        int32_t mesh;
        int16_t pass;
        bool damagedBlock;
        size_t draws;
        const char* log;
    };
    // Indices 5 and -2 lie outside the two passes at either end, which shows that -1 is the one
    // negative value with a meaning. Mesh id 0 stands for a reference that names nothing.
    const Case cases[] = {
        {mesh->GetInstanceID(), -1, false, 2, ""},
        {mesh->GetInstanceID(), 1, false, 1, ""},
        {mesh->GetInstanceID(), 5, false, 0, "RenderingCommandBuffer: invalid pass index 5 in DrawMesh"},
        {mesh->GetInstanceID(), -2, false, 0, "RenderingCommandBuffer: invalid pass index -2 in DrawMesh"},
        {0, -1, false, 0, ""},
        {mesh->GetInstanceID(), -1, true, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        CommandBufferWriter writer;
        // The same command twice in one buffer: pass 5 must fail both times and still log a single
        // message, and pass -1 gives 4 draws.
        for (int32_t i = 0; i < 2; ++i)
        {
            writer.DrawMesh(c.mesh, material->GetInstanceID(), 0, c.pass, &inlineBlock);
            if (c.damagedBlock)
            {
                // The first bound (the float count) made far larger than the block.
                const size_t blockStart = writer.bytes.size() - inlineBlock.FlatSize();
                // The block is the last thing DrawMesh writes, so its start is the stream's end
                // less its flat size. That holds only until the next command is added, so the
                // damage is done inside this loop. The new count is 1048576.
                const int32_t huge = 1 << 20;
                // Copied bytewise, because the position inside the stream need not be aligned for
                // an int32.
                std::memcpy(&writer.bytes[blockStart + 4], &huge, sizeof huge);
            }
        }
        RenderingCommandBuffer* buffer = Buffer(writer);
        // Cleared just before the run, since both records carry over from the previous case.
        device.ClearCalls();
        device.inlineValues.clear();
        LogCapture capture;
        ExecuteCommandBuffer(*buffer, GetGlobalShaderPassContext());
        EXPECT_EQ(device.draws.size(), 2 * c.draws);
        // For pass -1 this is four times 3. A draw made without its block would be missing here or
        // would show as -1.
        EXPECT_EQ(device.inlineValues, std::vector<float>(2 * c.draws, 3.0f));
        // Per pass: its set-up, then the block, then the draw.
        const std::vector<std::string> calls =
            device.CallNames({"AddSetPassCall", "SetShaderProperties", "DrawBuffers"});
        // Three calls for each draw and two commands give the factor 6: 12 calls for pass -1, 6
        // for pass 1 and none for a refused draw. It is fatal because the loop relies on the
        // groups of three being complete.
        ASSERT_EQ(calls.size(), 6 * c.draws);
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i], (i % 3 == 0   ? "AddSetPassCall"
                                 : i % 3 == 1 ? "SetShaderProperties"
                                              : "DrawBuffers"))
                << i;
        // Null is tested first, because the next branch reads the first character of the text.
        if (c.log == nullptr)
            EXPECT_NE(capture.Text(), "") << "the damaged block is reported";
        else if (c.log[0] == '\0')
            EXPECT_EQ(capture.Text(), "");
        else
            EXPECT_EQ(Occurrences(capture.Text(), c.log), 1u) << capture.Text();
    }
}

// A renderer draws its sub-mesh once per pass under its own world matrix; a bad pass logs once with
// the command's name, and a renderer that does not resolve draws nothing.
TEST_F(RenderingCommandBufferTest, DrawRendererDrawsWithTheRenderersMatrix)
{
    Mirel::Material* material = MakeMaterial(2);
    Mesh* mesh = MakeQuad();
    // Not handed to Keep: a game object with components goes through DestroyObjectHighLevel, at
    // the end of this test and before TearDown destroys the mesh its renderer refers to.
    GameObject& holder = CreateGameObject("Quad", "Transform", "MeshRenderer", nullptr);
    auto& renderer = *holder.QueryComponent<MeshRenderer>();
    renderer.SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
    // Three different numbers, so that swapped axes would show in the recorded matrix.
    holder.GetTransform().SetPosition(Vector3f(4, 5, 6));
    struct Case
    {
        int32_t renderer;
        int16_t pass;
        size_t draws;
        const char* log;
    };
    // Pass 2 is the first index past the two passes. The last case uses the id of a live object
    // that is not a renderer, so it checks that the class is looked at and not just whether the id
    // resolves.
    const Case cases[] = {
        {renderer.GetInstanceID(), -1, 2, ""},
        {renderer.GetInstanceID(), 2, 0, "RenderingCommandBuffer: invalid pass index 2 in DrawRenderer"},
        {material->GetInstanceID(), -1, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        CommandBufferWriter writer;
        writer.DrawRenderer(c.renderer, material->GetInstanceID(), 0, c.pass);
        device.ClearCalls();
        LogCapture capture;
        ExecuteCommandBuffer(*Buffer(writer), GetGlobalShaderPassContext());
        EXPECT_EQ(device.draws.size(), c.draws);
        const std::vector<GfxDeviceCall> worlds = device.CallsOf("SetWorldMatrixAndType");
        if (c.draws != 0)
        {
            ASSERT_FALSE(worlds.empty());
            // The matrix is listed column by column. Without rotation or scale the first three
            // columns are those of the identity, and the last holds the position 4, 5, 6 and a 1.
            EXPECT_EQ(worlds[0].arguments, "m(1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1), 0");
        }
        if (c.log[0] == '\0')
            EXPECT_EQ(capture.Text(), "");
        else
            EXPECT_EQ(Occurrences(capture.Text(), c.log), 1u) << capture.Text();
    }
    DestroyObjectHighLevel(&holder);
}

// Each command's targets: a buffer that blits or binds puts the targets back at its end, one that
// only sets global values leaves them alone and its values stay; a built-in type 2 on a camera
// without a target binds the back buffer; a missing built-in or temporary logs once and binds
// nothing; the stencil permission is on while the buffer runs and back afterwards.
TEST_F(RenderingCommandBufferTest, TargetsAndPermissionsComeBack)
{
    RenderTexture* start = MakeTexture(64, 64);
    RenderTexture* other = MakeTexture(32, 32);
    const uint64_t probe = uint64_t(reinterpret_cast<uintptr_t>(&ProbeEvent));
    // The probe's view of the target is compared with "during". "rebinds" says whether the device
    // should see any SetRenderTargets call at all, which includes the one that puts the targets
    // back.
    struct Case
    {
        const char* name;
        CommandBufferWriter writer;
        RenderTexture* during;
        bool rebinds;
        const char* log;
    };
    // Each entry is added with an empty writer and then completed through back(); that reference
    // is good only until the next push_back.
    std::vector<Case> cases;
    cases.push_back({"blit", {}, nullptr, true, ""});
    cases.back().writer.Blit(CommandBufferWriter::Object(start->GetInstanceID()),
                             CommandBufferWriter::Object(other->GetInstanceID()));
    // Recorded after the blit, so the probe shows that the blit's destination is still the active
    // target for the commands that follow it.
    cases.back().writer.IssuePluginEvent(probe, 1);
    cases[0].during = other;
    cases.push_back({"globals", {}, start, false, ""});
    cases.back().writer.SetGlobalFloat(GetPropertyID("_OnlyGlobal"), 7.0f).IssuePluginEvent(probe, 1);
    cases.push_back({"back buffer", {}, nullptr, true, ""});
    cases.back().writer.SetRenderTarget(CommandBufferWriter::Builtin(2)).IssuePluginEvent(probe, 1);
    // A target that cannot be found changes nothing, so the probe still sees the starting texture
    // and there is nothing to put back either.
    cases.push_back({"missing built-in",
                     {},
                     start,
                     false,
                     "CommandBuffer: built-in render texture type 5 not found while executing missing built-in "
                     "(SetRenderTarget)"});
    cases.back().writer.SetRenderTarget(CommandBufferWriter::Builtin(5)).IssuePluginEvent(probe, 1);
    cases.push_back({"missing temporary",
                     {},
                     start,
                     false,
                     "CommandBuffer: temporary render texture _Never not found while executing missing temporary "
                     "(SetRenderTarget)"});
    cases.back()
        .writer.SetRenderTarget(CommandBufferWriter::Temporary(GetPropertyID("_Never")))
        .IssuePluginEvent(probe, 1);

    // Built-in type 2 is resolved through the current camera, and this camera has no target
    // texture of its own.
    GetCameraManager().SetCurrentCameraID(camera->GetInstanceID());
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingCommandBuffer* buffer = Buffer(c.writer, c.name);
        // Bound before the device's record is cleared, so that this call is not taken for one made
        // by the buffer.
        ASSERT_TRUE(RenderTexture::BindAsRenderTarget(start, 0, -1, 0));
        ShaderPassContext& context = GetGlobalShaderPassContext();
        // Switched off beforehand, because only then can the probe tell that the run switched it
        // on, and the check afterwards that it went back.
        context.stencilStateAllowed = false;
        s_Probes.clear();
        LogCapture capture;
        device.ClearCalls();
        // Twice: the warning is logged once.
        ExecuteCommandBuffer(*buffer, context);
        ExecuteCommandBuffer(*buffer, context);
        ASSERT_EQ(s_Probes.size(), 2u);
        EXPECT_EQ(s_Probes[0].active, c.during);
        EXPECT_TRUE(s_Probes[0].stencilAllowed);
        EXPECT_FALSE(context.stencilStateAllowed);
        // The context is global and outlasts the case, so the permission is switched on again by
        // hand once the restored value has been checked.
        context.stencilStateAllowed = true;
        EXPECT_EQ(RenderTexture::GetActive(0), start);
        EXPECT_EQ(device.CallsOf("SetRenderTargets").empty(), !c.rebinds);
        if (c.log[0] == '\0')
            EXPECT_EQ(capture.Text(), "");
        else
            EXPECT_EQ(Occurrences(capture.Text(), c.log), 1u) << capture.Text();
    }
    // Checked after the whole table: the value also survives the buffers that ran after the one
    // that set it.
    EXPECT_EQ(GlobalFloat("_OnlyGlobal"), 7.0f);
}

// The first unknown id logs itself and the command before it; nothing after it runs and the targets
// still come back. Counts and sizes past the recorded bytes stop the buffer the same way.
TEST_F(RenderingCommandBufferTest, BadStreamsStopTheBufferAndRestore)
{
    RenderTexture* start = MakeTexture(64, 64);
    RenderTexture* other = MakeTexture(32, 32);
    const int32_t after = GetPropertyID("_AfterTheStop");
    // Every stream begins with two valid commands. The first gives the stop something to restore,
    // and the second proves that the buffer ran up to the bad part; it is the command 10 named in
    // the messages.
    auto prefix = [&](CommandBufferWriter& writer) {
        writer.SetRenderTarget(CommandBufferWriter::Object(other->GetInstanceID()))
            .SetGlobalFloat(GetPropertyID("_Before"), 1.0f);
    };
    struct Case
    {
        const char* name;
        CommandBufferWriter writer;
        const char* log;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown", {}, "Unknown RenderingCommandBuffer command: 99 (previous command: 10) in unknown"});
    prefix(cases.back().writer);
    // A valid command follows the bad id. Skipping over the id and reading on would set the second
    // value to 2, which the last checks would notice.
    cases.back().writer.Begin(99).SetGlobalFloat(after, 2.0f);
    cases.push_back({"negative", {}, "Unknown RenderingCommandBuffer command: -1 (previous command: 10) in negative"});
    prefix(cases.back().writer);
    cases.back().writer.Begin(-1).SetGlobalFloat(after, 2.0f);
    cases.push_back({"block", {}, "RenderingCommandBuffer: command 1 runs past the end"});
    prefix(cases.back().writer);
    // The final word announces a property block of 4096 bytes, and the stream ends right there.
    cases.back().writer.Begin(kRenderCommandDrawMesh).Identity().Word(0).Word(0).Half(0).Half(-1).Word(4096);
    cases.push_back({"payload", {}, "RenderingCommandBuffer: command 12 runs past the end"});
    prefix(cases.back().writer);
    // A matrix needs sixteen floats, 64 bytes, and only 4 are recorded after the name.
    cases.back().writer.Begin(kRenderCommandSetGlobalMatrix).Word(after).Float(2.0f);
    cases.push_back({"colour count", {}, "RenderingCommandBuffer: 9 colour targets in SetRenderTargetMulti"});
    prefix(cases.back().writer);
    // The count says 9 while the list of colour targets is empty, so it has to be refused before
    // any target is read from the stream.
    cases.back().writer.SetRenderTargetMulti(9, {}, CommandBufferWriter::Object(0)).SetGlobalFloat(after, 2.0f);

    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderingCommandBuffer* buffer = Buffer(c.writer, c.name);
        ASSERT_TRUE(RenderTexture::BindAsRenderTarget(start, 0, -1, 0));
        LogCapture capture;
        ExecuteCommandBuffer(*buffer, GetGlobalShaderPassContext());
        EXPECT_TRUE(Logged(capture, c.log)) << capture.Text();
        EXPECT_EQ(GlobalFloat("_Before"), 1.0f);
        // Here -1 is the answer for a missing property: no case may have set it, and a value set
        // by an earlier case would show up in the later ones.
        EXPECT_EQ(GlobalFloat("_AfterTheStop"), -1.0f);
        EXPECT_EQ(RenderTexture::GetActive(0), start);
    }
}

// One name got twice and released once leaves the second texture; a name never got releases
// nothing; the rest goes back with the buffer's temporaries. Mode 1 on a bilinear shadow map
// samples point while the buffer runs; afterwards it is bilinear again with mode 0.
TEST_F(RenderingCommandBufferTest, TemporariesAndShadowSampling)
{
    GetCameraManager().SetCurrentCameraID(camera->GetInstanceID());
    const int32_t name = GetPropertyID("_Scratch");
    CommandBufferWriter writer;
    // The two sizes tell the textures apart. A release gives back the one got first, so the 8 by 8
    // one must remain; releasing an unknown name must not change the count.
    writer.GetTemporary(name, 16, 16)
        .GetTemporary(name, 8, 8)
        .ReleaseTemporary(name)
        .ReleaseTemporary(GetPropertyID("_NeverGot"));
    RenderingCommandBuffer* buffer = Buffer(writer);
    ExecuteCommandBuffer(*buffer, GetGlobalShaderPassContext());
    ASSERT_EQ(buffer->GetTemporaryCount(), 1u);
    Texture* left = buffer->FindTemporary(name);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->GetWidth(), 8);
    // The pool's own count has to agree with the buffer's, both while the texture is held and
    // after it is given back.
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 1u);
    buffer->ReleaseTemporaries();
    EXPECT_EQ(buffer->GetTemporaryCount(), 0u);
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);

    // A temporary destroyed behind the buffer's back is neither used as a target nor released.
    CommandBufferWriter again;
    again.GetTemporary(name, 16, 16);
    RenderingCommandBuffer* holder = Buffer(again, "destroyed");
    ExecuteCommandBuffer(*holder, GetGlobalShaderPassContext());
    ASSERT_NE(holder->FindTemporary(name), nullptr);
    // Destroys the texture directly, without telling the buffer or the pool, so the buffer's entry
    // now refers to an object that is gone.
    DestroySingleObject(holder->FindTemporary(name));
    CommandBufferWriter bind;
    bind.SetRenderTarget(CommandBufferWriter::Temporary(name));
    {
        LogCapture capture;
        // Appended to the buffer that holds the dead entry. A fresh buffer would have no
        // temporaries and would log the same message for a different reason.
        holder->AppendCommandBytes(bind.bytes.data(), bind.bytes.size());
        ExecuteCommandBuffer(*holder, GetGlobalShaderPassContext());
        EXPECT_TRUE(Logged(capture, "CommandBuffer: temporary render texture _Scratch not found while executing "
                                    "destroyed (SetRenderTarget)"))
            << capture.Text();
    }
    EXPECT_EQ(holder->FindTemporary(name), nullptr);
    holder->ReleaseTemporaries();
    EXPECT_EQ(holder->GetTemporaryCount(), 0u);

    RenderTexture* shadowMap = MakeTexture(64, 64, 3);
    shadowMap->SetFilterMode(1);
    // Makes ProbeEvent read this texture's sampler state, since the changed state exists only
    // while the buffer runs.
    s_Watched = shadowMap;
    CommandBufferWriter sampling;
    sampling.SetShadowSamplingMode(CommandBufferWriter::Object(shadowMap->GetInstanceID()), 1)
        .IssuePluginEvent(&ProbeEvent, 0);
    ExecuteCommandBuffer(*Buffer(sampling), GetGlobalShaderPassContext());
    ASSERT_EQ(s_Probes.size(), 1u);
    // Filter mode 0 is point sampling and 1 is bilinear, so the texture's own setting is
    // overridden during the run.
    EXPECT_EQ(s_Probes[0].filterMode, 0);
    EXPECT_EQ(s_Probes[0].compareMode, 1);
    EXPECT_EQ(shadowMap->GetFilterMode(), 1);
    EXPECT_EQ(shadowMap->GetSamplerCompareMode(), 0);
}

// Only a render-event function a loaded plugin handed out is called; any other address is logged
// and skipped, and the buffer goes on.
TEST_F(RenderingCommandBufferTest, PluginEventsCallOnlyPluginFunctions)
{
    CommandBufferWriter writer;
    // A genuine function, a made-up address that would crash if called, and the listed callback.
    // The valid one comes last, so its probe proves that the two refusals did not end the buffer.
    writer.IssuePluginEvent(&UnlistedEvent, 3).IssuePluginEvent(uint64_t(0x1234), 4).IssuePluginEvent(&ProbeEvent, 5);
    LogCapture capture;
    ExecuteCommandBuffer(*Buffer(writer, "plugins"), GetGlobalShaderPassContext());
    ASSERT_EQ(s_Probes.size(), 1u);
    EXPECT_EQ(s_Probes[0].event, 5);
    // Two callbacks are refused, but the text is the same for both and is logged once.
    EXPECT_EQ(Occurrences(capture.Text(), "IssuePluginEvent with a callback no native plugin gave, in plugins"), 1u)
        << capture.Text();
}

// A camera render runs every event it reaches, in order (no sky, depth textures or deferred passes
// here), and gives the buffers' temporaries back when it ends. Copied event lists hold copies.
TEST_F(RenderingCommandBufferTest, CameraRenderRunsItsEvents)
{
    RenderingEventLists& lists = camera->GetCommandBuffers();
    ASSERT_EQ(lists.GetEventCount(), int32_t(Camera::kCameraEventCount));
    for (int32_t event = 0; event < Camera::kCameraEventCount; ++event)
    {
        CommandBufferWriter writer;
        writer.IssuePluginEvent(&ProbeEvent, event);
        if (event == Camera::kEventAfterForwardOpaque)
            writer.GetTemporary(GetPropertyID("_Grab"), 16, 16);
        // The list takes over the reference that Make returns, so these buffers do not go through
        // Buffer, and lists.Clear() below lets them go.
        lists.GetList(event)->push_back(writer.Make());
    }
    CullResults results;
    camera->CullWithDefaults(results);
    // The camera runs its lists itself during this call; no buffer is executed directly in this
    // test.
    camera->Render(results, GetGlobalShaderPassContext(), nullptr, Camera::kRenderBindTarget);
    std::vector<int32_t> events;
    for (const Probe& probe : s_Probes)
        events.push_back(probe.event);
    // Each probe carries the number of its list, so the vector shows both the order and the gaps:
    // 0 to 9, 14 and 15 do not run. The fixture's camera clears to a solid colour, which is why
    // there is no sky stage.
    EXPECT_EQ(events, (std::vector<int32_t>{10, 11, 12, 13, 16, 17, 18, 19, 20}));
    // Nobody calls ReleaseTemporaries here, so zero means that the render gave the texture back on
    // its own.
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u);
    EXPECT_EQ((*lists.GetList(Camera::kEventAfterForwardOpaque))[0]->GetTemporaryCount(), 0u);

    RenderingEventLists copy;
    copy.CopyFrom(lists);
    ASSERT_EQ(copy.GetEventCount(), lists.GetEventCount());
    // List 3 was not reached by the render, which makes no difference to copying.
    const RenderingCommandBuffer* original = (*lists.GetList(3))[0];
    const RenderingCommandBuffer* copied = (*copy.GetList(3))[0];
    EXPECT_NE(copied, original);
    // One reference, held by the copied list alone; sharing the original would give a higher count
    // and the same pointer.
    EXPECT_EQ(copied->GetRefCount(), 1);
    // Fatal, because the comparison of bytes below reads that many from both buffers.
    ASSERT_EQ(copied->GetCommandSize(), original->GetCommandSize());
    EXPECT_EQ(std::memcmp(copied->GetCommandBytes(), original->GetCommandBytes(), original->GetCommandSize()), 0);
    copy.Clear();
    lists.Clear();
    EXPECT_TRUE(lists.GetList(3)->empty());
}
} // namespace
