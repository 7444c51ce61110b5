/*
 * Drives a graphics client device in front of a capturing backend and checks which calls and
 * shader values reach that backend, and when. The fixture creates the client through a factory
 * that leaves the backend in a global pointer, so a test issues work on the client and reads the
 * result on the backend. Work may still be queued after a call returns, so tests call Sync before
 * reading the backend, except where they check what has or has not happened by then. Most tests
 * run once with a worker thread and once without, and expect the same backend calls from both.
 * Display lists follow the order BeginRecording, device calls, EndRecording, Call, Release, and
 * ending a recording also runs its content once, which the expected counts include.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ThreadedShaderHooks.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Binding needs a program object that is not null, but the tests only look at the parameter
// values, so applying it does nothing.
class InertProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// A recording device that also decodes the value blocks of every program binding: per binding,
// the first float and the sixteen floats of each top-level value, by property id.
class ValueCapturingDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    struct Binding
    {
        std::map<int32_t, std::vector<float>> values;
        // The raw block pointers as received, kept so that a test can tell a stage without a block
        // from one with values. They are for comparing with null only: the contents are copied
        // into values during the call, and the buffers may not outlive it.
        const uint8_t* blocks[kShaderTypeCount];
    };
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override
    {
        Binding binding;
        for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
        {
            binding.blocks[stage] = parameterBuffers[stage];
            // A stage without a program has neither parameters nor a block, so there is nothing to
            // decode.
            if (parameters[stage] == nullptr || parameterBuffers[stage] == nullptr)
                continue;
            const uint8_t* at = parameterBuffers[stage];
            for (const GpuProgramValueParam& param : parameters[stage]->GetValueParams())
            {
                // Each value is preceded by four bytes that are skipped here. With "_Fade" first
                // and "_Xform" second, the float's data takes bytes 4 to 19 and the matrix bytes
                // 24 to 87, so the walk ends at 88. The walk relies on the block having the same
                // order as GetValueParams.
                at += 4;
                // A single value takes a full 16-byte slot even when it is one float, which is why
                // FadeOf reads element 0 of four. A matrix takes 64 bytes, giving sixteen floats.
                const size_t bytes = (param.isMatrix != 0 || param.arraySize > 1) ? 64 : 16;
                std::vector<float> floats(bytes / 4);
                // Copied with memcpy because the data follows a four-byte step through a byte
                // buffer and need not be aligned for wider reads.
                std::memcpy(floats.data(), at, bytes);
                binding.values[param.nameID] = floats;
                at += bytes;
            }
        }
        bindings.push_back(binding);
        RecordingGfxDevice::SetShadersThreadable(programs, parameters, parameterBuffers);
    }
    void SetShaderProperties(const ShaderPropertySheet& properties) override
    {
        const int32_t at = properties.FindProperty(kShaderPropertyFloat, GetPropertyID("_Fade"));
        // The value is read during the call, so it shows what the sheet held when the backend
        // received it. A sheet without "_Fade" records -1, which no test sets, so a missing
        // property can't pass for a real value.
        sheetFades.push_back(at >= 0 ? properties.ReadFloatAt(uint32_t(at)) : -1.0f);
        RecordingGfxDevice::SetShaderProperties(properties);
    }
    std::vector<Binding> bindings;
    std::vector<float> sheetFades;
};

// The backend of the client made last, or null when there is none. It is not an owning pointer;
// Destroy clears it together with the client.
ValueCapturingDevice* g_ValueBackend = nullptr;

// The client takes a plain function pointer as its factory, so the global is the way for the typed
// backend to get back to the test.
GfxDevice* MakeValueBackend(int32_t renderer)
{
    g_ValueBackend = MIREL_NEW(ValueCapturingDevice, kMemGfxDevice, renderer);
    return g_ValueBackend;
}

const float kIdentityFloats[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<float> IdentityFloats()
{
    return std::vector<float>(kIdentityFloats, kIdentityFloats + 16);
}

// Counts prints that contain the text, each at most once however often the text occurs in it.
size_t CountPrintsWith(const LogCapture& log, const std::string& part)
{
    size_t n = 0;
    for (const LogCapture::Print& print : log.Prints())
        n += print.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

struct ClientMode
{
    const char* name;
    uint32_t flags;
};
// Threaded: values travel in the ring after the call. Not threaded: they are written into the
// list's bytes and the list is replayed on the calling thread.
const ClientMode kClientModes[] = {{"threaded", kGfxClientThreaded}, {"not threaded", 0u}};

// A client over the capturing device, one fragment program reading "_Fade" (a float) and "_Xform"
// (a matrix), and the hooks of the shader layer.
class ClientShadersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitShaderPropertyNames();
        InstallThreadedShaderHooks(true);
        // Declares the layout that Bind hands over for stage 1. The property ids fetched below
        // must be for the same two names, since the captured values are looked up by id.
        m_Parameters.AddValueParam(0, 0, 1, "_Fade", -1, nullptr);
        m_Parameters.AddMatrixParam(1, 0, "_Xform", 4, 4, -1, nullptr);
        m_Fade = GetPropertyID("_Fade");
        m_Xform = GetPropertyID("_Xform");
    }
    void TearDown() override
    {
        // The client goes first, so that the hooks are still installed while it shuts down.
        Destroy();
        InstallThreadedShaderHooks(false);
    }
    GfxDeviceClient* Make(uint32_t flags)
    {
        // A test calls this once per mode, so the client of the previous pass is destroyed before
        // its backend pointer is overwritten.
        Destroy();
        LogCapture quiet;
        m_Client = static_cast<GfxDeviceClient*>(CreateGfxDeviceClient(kGfxRendererOpenGLES3x, flags, &MakeValueBackend));
        // Calls made while the client starts up are dropped, so the counts in a test begin at
        // zero.
        g_ValueBackend->ClearCalls();
        return m_Client;
    }
    void Destroy()
    {
        if (m_Client != nullptr)
            MIREL_DELETE(m_Client, kMemGfxDevice);
        m_Client = nullptr;
        g_ValueBackend = nullptr;
    }
    // Stage 0 is left without a program and stage 1 gets the fixture's; the remaining entries are
    // null through aggregate initialization. Either sheet may be null.
    void Bind(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global)
    {
        const GpuProgram* programs[kShaderTypeCount] = {nullptr, &m_Program};
        GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &m_Parameters};
        device.SetShadersWithProperties(programs, parameters, material, global);
    }
    // Everything written so far has run on the backend.
    void Sync() { m_Client->FinishRendering(); }
    // The lookups use at(), so a missing binding or property throws and fails the test instead of
    // reading out of range or adding an empty entry.
    float FadeOf(size_t binding) const { return g_ValueBackend->bindings.at(binding).values.at(m_Fade).at(0); }
    std::vector<float> XformOf(size_t binding) const { return g_ValueBackend->bindings.at(binding).values.at(m_Xform); }

    InertProgram m_Program;
    GpuProgramParameters m_Parameters;
    int32_t m_Fade = -1;
    int32_t m_Xform = -1;
    GfxDeviceClient* m_Client = nullptr;
};
} // namespace

TEST_F(ClientShadersTest, ValuesAreTakenFromTheSheetsWhenTheProgramsAreBound)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        ShaderPropertySheet material(kMemMaterial), global(kMemShader);
        // The two values come from different sheets, the float from the material and the matrix
        // from the global sheet, so both sources have to be consulted.
        material.SetFloat(m_Fade, false, 0.25f);
        Matrix4x4f scale;
        scale.SetIdentity();
        scale.m_Data[0] = 3.0f;
        global.SetMatrix(m_Xform, scale);
        Bind(*client, &material, &global);
        // Changed after the call: the bound values are those of the call.
        material.SetFloat(m_Fade, false, 9.0f);
        Sync();
        ASSERT_EQ(g_ValueBackend->bindings.size(), 1u);
        EXPECT_EQ(FadeOf(0), 0.25f);
        EXPECT_EQ(XformOf(0)[0], 3.0f);
        EXPECT_EQ(g_ValueBackend->bindings[0].blocks[0], nullptr);
        EXPECT_FALSE(client->IsShaderActive(0));
        EXPECT_TRUE(client->IsShaderActive(1));
    }
}

TEST_F(ClientShadersTest, RecordingHoldingAnUploadRunsOnceAndYieldsNoList)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        const std::vector<uint8_t> pixels(64, 7);
        ASSERT_TRUE(client->BeginRecording());
        client->UploadTexture2D(5, 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0);
        EXPECT_TRUE(g_ValueBackend->CallsOf("UploadTexture2D").empty());
        // A non-null marker, so the check below proves that a refused EndRecording writes null to
        // the output.
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
        EXPECT_FALSE(client->EndRecording(&list, nullptr));
        EXPECT_EQ(list, nullptr);
        Sync();
        EXPECT_EQ(g_ValueBackend->CallsOf("UploadTexture2D").size(), 1u);

        // A recording without one is kept and, called again, uploads nothing more.
        ASSERT_TRUE(client->BeginRecording());
        client->SetWireframe(true);
        ASSERT_TRUE(client->EndRecording(&list, nullptr));
        ASSERT_NE(list, nullptr);
        list->Call(nullptr);
        // Released before Sync, when the worker may not have replayed the call yet; a queued call
        // has to keep the list alive by itself.
        list->Release();
        Sync();
        EXPECT_EQ(g_ValueBackend->CallsOf("UploadTexture2D").size(), 1u);
        // One call comes from ending the recording and one from list->Call.
        EXPECT_EQ(g_ValueBackend->CallsOf("SetWireframe").size(), 2u);
    }
}

TEST_F(ClientShadersTest, ListCalledWithTwoSheetsReplaysBothValueSets)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        ShaderPropertySheet material(kMemMaterial), recorded(kMemShader);
        recorded.SetFloat(m_Fade, false, 1.0f);
        Matrix4x4f m;
        m.SetIdentity();
        // Element 5 lies on the diagonal and is 1 in the identity, so 4 and 6 can't be confused
        // with a default matrix.
        m.m_Data[5] = 4.0f;
        recorded.SetMatrix(m_Xform, m);
        // Both start as copies of the recorded sheet. The first changes only the float and so
        // keeps the matrix with 4, while the second replaces both values.
        ShaderPropertySheet first(kMemShader, recorded), second(kMemShader, recorded);
        first.SetFloat(m_Fade, false, 2.0f);
        second.SetFloat(m_Fade, false, 3.0f);
        m.m_Data[5] = 6.0f;
        second.SetMatrix(m_Xform, m);

        ASSERT_TRUE(client->BeginRecording());
        Bind(*client, &material, &recorded);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, &recorded));
        ASSERT_NE(list, nullptr);
        // The material is empty, so both values came from the sheet that is also given to
        // EndRecording, and each becomes one patch to be filled in again at every call.
        EXPECT_EQ(list->GetPatches().kinds[kDisplayListPatchFloat].size(), 1u);
        EXPECT_EQ(list->GetPatches().kinds[kDisplayListPatchMatrix].size(), 1u);
        list->Call(&first);
        list->Call(&second);
        list->Release();
        Sync();
        // Binding 0 is the run at the end of the recording with the recorded values; bindings 1
        // and 2 are the calls with the first and second sheet.
        ASSERT_EQ(g_ValueBackend->bindings.size(), 3u);
        EXPECT_EQ(FadeOf(0), 1.0f);
        EXPECT_EQ(FadeOf(1), 2.0f);
        EXPECT_EQ(FadeOf(2), 3.0f);
        EXPECT_EQ(XformOf(1)[5], 4.0f);
        EXPECT_EQ(XformOf(2)[5], 6.0f);
        EXPECT_TRUE(client->IsShaderActive(1));
    }
}

TEST_F(ClientShadersTest, MissingPatchesWriteZeroAndTheIdentity)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        ShaderPropertySheet empty(kMemShader), full(kMemShader);
        full.SetFloat(m_Fade, false, 0.5f);
        Matrix4x4f m;
        m.SetIdentity();
        m.m_Data[0] = 2.0f;
        full.SetMatrix(m_Xform, m);

        // Recorded with neither value: both are looked up by name at every call.
        ASSERT_TRUE(client->BeginRecording());
        Bind(*client, nullptr, &empty);
        ThreadedDisplayList* list = nullptr;
        // The programs were bound with an empty sheet, yet the run that ends the recording takes
        // its values from the sheet passed here, so binding 0 shows 0.5 and 2.
        ASSERT_TRUE(client->EndRecording(&list, &full));
        list->Call(&empty);
        list->Call(nullptr);
        list->Release();
        Sync();
        ASSERT_EQ(g_ValueBackend->bindings.size(), 3u);
        EXPECT_EQ(FadeOf(0), 0.5f);
        EXPECT_EQ(XformOf(0)[0], 2.0f);
        // A sheet that lacks the properties and no sheet at all give the same defaults. The values
        // of the earlier run, 0.5 and 2, must not linger in the block.
        for (size_t call : {1u, 2u})
        {
            EXPECT_EQ(FadeOf(call), 0.0f);
            EXPECT_EQ(XformOf(call), IdentityFloats());
        }
    }
}

TEST_F(ClientShadersTest, SecondBeginRecordingIsRefusedAndTheFirstGoesOn)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        ASSERT_TRUE(client->BeginRecording());
        {
            LogCapture log;
            EXPECT_FALSE(client->BeginRecording());
            EXPECT_EQ(log.Prints().size(), 1u);
        }
        client->SetWireframe(true);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client->EndRecording(&list, nullptr));
        EXPECT_FALSE(client->IsRecording());
        EXPECT_FALSE(client->IsRecordingDisplayList());
        // With the recording over, only a threaded client still writes commands to a stream; the
        // other one is back to calling the backend directly.
        EXPECT_EQ(client->IsSerializing(), (mode.flags & kGfxClientThreaded) != 0);
        Sync();
        EXPECT_EQ(g_ValueBackend->CallsOf("SetWireframe").size(), 1u);

        // A client destroyed in the middle of a recording frees it with the lists it called.
        ASSERT_TRUE(client->BeginRecording());
        list->Call(nullptr);
        // From here on the caller holds no reference, so the open recording is what keeps the list
        // until the client is destroyed.
        list->Release();
        client->SetWireframe(false);
        Destroy();
    }
}

TEST_F(ClientShadersTest, WaitedOperationsInsideARecordingAreAnsweredAtOnce)
{
    GfxDeviceClient* client = Make(kGfxClientThreaded);
    // A wait that went into the list would never be answered; report it quickly instead.
    client->GetWorker()->SetWaitReportSeconds(2.0);
    ASSERT_TRUE(client->BeginRecording());
    client->SetWireframe(true);
    client->FinishRendering();
    uint8_t pixel[4] = {};
    client->CaptureScreenshot(0, 0, 1, 1, pixel);
    // The fence is inserted and waited for within the same recording, so it can only complete if
    // the insertion bypasses the list.
    client->WaitOnCPUFence(client->InsertCPUFence());
    // Answered on the backend before the list ends; the recorded state waits for a replay.
    EXPECT_EQ(g_ValueBackend->CallsOf("FinishRendering").size(), 1u);
    EXPECT_EQ(g_ValueBackend->CallsOf("CaptureScreenshot").size(), 1u);
    EXPECT_TRUE(g_ValueBackend->CallsOf("SetWireframe").empty());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    Sync();
    // This one call comes from EndRecording; the list itself is never called.
    EXPECT_EQ(g_ValueBackend->CallsOf("SetWireframe").size(), 1u);
    list->Release();
}

TEST_F(ClientShadersTest, ListsNestFourDeepAndAFifthLevelIsRefusedAtTheCall)
{
    for (const ClientMode& mode : kClientModes)
    {
        SCOPED_TRACE(mode.name);
        GfxDeviceClient* client = Make(mode.flags);
        // lists[0] sets a scissor; each next one calls the one before.
        std::vector<ThreadedDisplayList*> lists;
        for (int level = 0; level < 4; ++level)
        {
            ASSERT_TRUE(client->BeginRecording());
            if (level == 0)
                client->SetScissorRect({1, 2, 3, 4});
            else
                lists.back()->Call(nullptr);
            ThreadedDisplayList* list = nullptr;
            ASSERT_TRUE(client->EndRecording(&list, nullptr));
            // A list's depth is one more than that of the deepest list it calls, so the levels
            // give 1, 2, 3 and 4.
            EXPECT_EQ(list->GetNestingDepth(), level + 1);
            lists.push_back(list);
        }
        Sync();
        // Ending each of the four recordings ran its whole chain down to lists[0], which sets the
        // scissor once per run.
        EXPECT_EQ(g_ValueBackend->CallsOf("SetScissorRect").size(), 4u);

        ASSERT_TRUE(client->BeginRecording());
        {
            LogCapture log;
            lists.back()->Call(nullptr);
            EXPECT_EQ(CountPrintsWith(log, "nest"), 1u);
            EXPECT_EQ(log.Prints().size(), 1u);
        }
        ThreadedDisplayList* refused = nullptr;
        ASSERT_TRUE(client->EndRecording(&refused, nullptr));
        // The refused call left nothing in the list, so its depth is that of a list without nested
        // calls, and replaying it adds no scissor call.
        EXPECT_EQ(refused->GetNestingDepth(), 1);
        refused->Call(nullptr);
        refused->Release();
        Sync();
        EXPECT_EQ(g_ValueBackend->CallsOf("SetScissorRect").size(), 4u);

        // Four levels replay whole, and the worker is back on its own stream afterwards.
        lists.back()->Call(nullptr);
        client->SetWireframe(true);
        Sync();
        // One more than before, from the single outer call that passes through all four levels.
        EXPECT_EQ(g_ValueBackend->CallsOf("SetScissorRect").size(), 5u);
        EXPECT_EQ(g_ValueBackend->CallsOf("SetWireframe").size(), 1u);
        EXPECT_EQ(client->GetWorker()->GetDisplayListDepth(), 0);
        // Released last because the outer list is replayed above and reaches every inner one.
        for (ThreadedDisplayList* list : lists)
            list->Release();
    }
}

TEST_F(ClientShadersTest, ProgramsAndSheetsThroughTheWorker)
{
    GfxDeviceClient* client = Make(kGfxClientThreaded);
    // Made on the worker; none exists for program type 1 ("none").
    GpuProgramOutput output;
    {
        LogCapture quiet;
        // The call returns a result, so the client waits for the worker, and the count below can
        // be read without Sync.
        EXPECT_EQ(client->CreateGpuProgram(1, "", output), nullptr);
    }
    EXPECT_EQ(g_ValueBackend->CallsOf("CreateGpuProgram").size(), 1u);
    // While a list is recorded too: the reply cannot wait for a replay.
    ASSERT_TRUE(client->BeginRecording());
    {
        LogCapture quiet;
        EXPECT_EQ(client->CreateGpuProgram(1, "", output), nullptr);
    }
    EXPECT_EQ(g_ValueBackend->CallsOf("CreateGpuProgram").size(), 2u);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(client->EndRecording(&list, nullptr));
    // Replaying must not create the program again; the count is still 2 after the Sync further
    // down.
    list->Call(nullptr);
    list->Release();

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(m_Fade, false, 0.75f);
    client->SetShaderProperties(sheet);
    // Changed before Sync, so the backend sees 0.75 only if the sheet's contents were taken at the
    // call.
    sheet.SetFloat(m_Fade, false, 0.0f);
    const GfxTextureBinding bindings[2] = {{0, 1, 7}, {1, 2, 8}};
    client->SetTextures(1, 2, bindings);
    client->CreateConstantBuffer(12, 64);
    // Shows that setting the stencil reference is kept on the client: the command count doesn't
    // move, the getter returns 3 at once, and the backend has received no such call even after
    // Sync.
    const uint64_t written = client->GetRecordedCommandCount();
    client->SetStencilRefBits(3);
    EXPECT_EQ(client->GetRecordedCommandCount(), written);
    EXPECT_EQ(client->GetStencilRefBits(), 3u);
    Sync();
    EXPECT_EQ(g_ValueBackend->CallsOf("CreateGpuProgram").size(), 2u);
    EXPECT_EQ(g_ValueBackend->sheetFades, std::vector<float>{0.75f});
    ASSERT_EQ(g_ValueBackend->CallsOf("SetTextures").size(), 1u);
    EXPECT_EQ(g_ValueBackend->CallsOf("CreateConstantBuffer").size(), 1u);
    EXPECT_TRUE(g_ValueBackend->CallsOf("SetStencilRefBits").empty());

    // On the thread that holds the backend a program is deleted at once.
    client->AcquireContextOwnership();
    client->DestroyGpuProgram(new InertProgram);
    EXPECT_EQ(g_ValueBackend->CallsOf("DestroyGpuProgram").size(), 1u);
    // While this thread owns the context, creation goes straight to the backend, so the backend's
    // count rises to 3 but no command is written.
    const uint64_t beforeCreate = client->GetRecordedCommandCount();
    {
        LogCapture quiet;
        EXPECT_EQ(client->CreateGpuProgram(1, "", output), nullptr);
    }
    EXPECT_EQ(client->GetRecordedCommandCount(), beforeCreate);
    EXPECT_EQ(g_ValueBackend->CallsOf("CreateGpuProgram").size(), 3u);
    // Ownership is handed back before TearDown destroys the client.
    client->ReleaseContextOwnership();
}
