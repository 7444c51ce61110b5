/*
 * Checks which program types a device creates, and what CheckGpuProgramTypeSupport answers for the
 * same types beforehand. Fake factories stand in for the GLSL and Metal backends, so no real
 * shader is compiled and the outcome depends on renderer kind, API level and compatibility flags.
 * The fixture installs the factories and saves the global GLES capabilities; each test then sets
 * the capabilities and installs a device before asking.
 */
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Carries only its type, set straight into implType so that a test can tell which type reached the
// factory.
class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(int32_t type) { implType = type; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

GpuProgram* MakeFake(int32_t type, const char* source, GpuProgramOutput& output)
{
    // TypesCreated expects parameters on the output of each program it gets, so the factory has to
    // make them.
    output.CreateParameters();
    auto* program = new FakeProgram(type);
    // The source text picks the outcome: "broken" yields a program flagged as unsupported, not a
    // null pointer.
    program->notSupported = std::string(source) == "broken";
    return program;
}

// A device of the kind installed, fake backends registered, and the capabilities put back after.
class GpuProgramCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        // The whole GLES block is copied because tests overwrite its level and flags in the global
        // capabilities, which would otherwise leak into later tests.
        m_SavedCaps = GetGraphicsCaps().gles;
        RegisterGpuProgramFactory(kGpuProgramBackendGLSL, MakeFake);
        RegisterGpuProgramFactory(kGpuProgramBackendMetal, MakeFake);
    }
    void TearDown() override
    {
        // Installed devices are locals of the test body and are already destroyed here, so the
        // global pointer must be dropped.
        SetGfxDevice(nullptr);
        GetGraphicsCaps().gles = m_SavedCaps;
        RegisterGpuProgramFactory(kGpuProgramBackendGLSL, nullptr);
        RegisterGpuProgramFactory(kGpuProgramBackendMetal, nullptr);
    }
    // The types 0 ... 25 that give a program.
    std::vector<int32_t> TypesCreated(RecordingGfxDevice& device)
    {
        SetGfxDevice(&device);
        std::vector<int32_t> created;
        // Types 1 to 24 are the recognised range; 0 and 25, just outside it, log an error and are
        // tested separately below.
        for (int32_t type = 1; type <= 24; ++type)
        {
            GpuProgramOutput output;
            GpuProgram* program = device.CreateGpuProgram(type, "src", output);
            if (program != nullptr)
            {
                EXPECT_EQ(program->implType, type);
                EXPECT_NE(output.GetParameters(), nullptr);
                created.push_back(type);
            }
            device.DestroyGpuProgram(program);
        }
        return created;
    }

private:
    GLESCapabilities m_SavedCaps;
};
} // namespace

TEST_F(GpuProgramCreation, TypesFollowTheRendererTheLevelAndTheCompatibilityFlags)
{
    struct Case
    {
        int32_t renderer;
        int32_t apiLevel;
        bool es3, es31;
        std::vector<int32_t> created;
    };
    // The flags widen the result: on ES 3.x at level 2, hasES31Compatibility adds types 2 and 3 to
    // 4 and 5, while on OpenGL Core hasES3Compatibility brings in type 4 beside 6 and 7.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, false, false, {4, 5}},
        {kGfxRendererOpenGLES3x, 2, false, true, {2, 3, 4, 5}},
        {kGfxRendererOpenGLCore, 9, true, false, {4, 6, 7}},
        {kGfxRendererNull, 2, true, true, {}},
        {kGfxRendererMetal, 0, false, false, {23, 24}},
    };
    for (const Case& c : cases)
    {
        // Names the renderer in failures raised inside TypesCreated, whose own expectations do not
        // say which case is running.
        SCOPED_TRACE(c.renderer);
        GetGraphicsCaps().gles.apiLevel = c.apiLevel;
        GetGraphicsCaps().gles.hasES3Compatibility = c.es3;
        GetGraphicsCaps().gles.hasES31Compatibility = c.es31;
        RecordingGfxDevice device(c.renderer);
        EXPECT_EQ(TypesCreated(device), c.created);
    }
}

TEST_F(GpuProgramCreation, TypeSupportIsAnsweredBeforeCreation)
{
    struct Case
    {
        int32_t renderer;
        int32_t apiLevel;
        std::vector<int32_t> supported;
    };
    // The compatibility flags are on: they widen creation (2 and 3 on ES 3.0), never the answer.
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 2, {4, 5}},
        {kGfxRendererOpenGLES20, 1, {5}},
        {kGfxRendererOpenGLCore, 9, {6, 7}},
        {kGfxRendererMetal, 0, {23, 24}},
    };
    GetGraphicsCaps().gles.hasES3Compatibility = true;
    GetGraphicsCaps().gles.hasES31Compatibility = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        GetGraphicsCaps().gles.apiLevel = c.apiLevel;
        RecordingGfxDevice device(c.renderer);
        // The check takes no device argument and answers for the installed one, so each case must
        // install its own first.
        SetGfxDevice(&device);
        std::vector<int32_t> supported;
        for (int32_t type = 1; type <= 24; ++type)
        {
            const GpuProgramTypeSupport support = CheckGpuProgramTypeSupport(type);
            if (support == kGpuProgramTypeSupported)
                supported.push_back(type);
            else
                EXPECT_EQ(support, kGpuProgramTypeUnavailable) << type;
        }
        EXPECT_EQ(supported, c.supported);
        // Types outside the table are the ones to report, whatever the device.
        for (int32_t type : {0, 25, -1, INT32_MIN, INT32_MAX})
            EXPECT_EQ(CheckGpuProgramTypeSupport(type), kGpuProgramTypeUnknown) << type;
    }

    // The null renderer answers before the range matters: 0 and 25, unknown on the devices above,
    // count as supported here, although the creation test gets no program from this renderer.
    RecordingGfxDevice none(kGfxRendererNull);
    SetGfxDevice(&none);
    for (int32_t type : {INT32_MIN, -1, 0, 1, 2, 8, 9, 22, 23, 24, 25, INT32_MAX})
        EXPECT_EQ(CheckGpuProgramTypeSupport(type), kGpuProgramTypeSupported) << type;
}

TEST_F(GpuProgramCreation, UnrecognisedTypesAreReportedAndFailedBuildsStillReturnAProgram)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    GetGraphicsCaps().gles.apiLevel = 2;
    SetGfxDevice(&device);
    for (int32_t type : {0, 25})
    {
        // A fresh capture for each type, so the message logged for 0 cannot satisfy the check for
        // 25.
        LogCapture log;
        GpuProgramOutput output;
        EXPECT_EQ(device.CreateGpuProgram(type, "src", output), nullptr);
        EXPECT_NE(log.Text().find("GpuProgram creation error: shader program type is unrecognised. You might have a "
                                  "precompiled shader asset from an old Mirel version."),
                  std::string::npos);
    }
    GpuProgramOutput output;
    GpuProgram* program = device.CreateGpuProgram(4, "broken", output);
    // A failed build is told by IsSupported, not by null, so callers must check both. The assert
    // stops the test before a null pointer is dereferenced.
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(program->IsSupported());
    device.DestroyGpuProgram(program);
}
