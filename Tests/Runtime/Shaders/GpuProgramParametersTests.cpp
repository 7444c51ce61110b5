#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuProgramParameterValues.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
int32_t ReadInt(const GpuProgramParamsStream& stream, size_t offset)
{
    int32_t value;
    std::memcpy(&value, stream.Data() + offset, 4);
    return value;
}

float ReadFloat(const GpuProgramParamsStream& stream, size_t offset)
{
    float value;
    std::memcpy(&value, stream.Data() + offset, 4);
    return value;
}

// An installed OpenGL ES device (the built-ins come from it) and four storage-buffer bindings.
class GpuProgramParametersTests : public testing::Test
{
protected:
    void SetUp() override
    {
        InitShaderPropertyNames();
        m_SavedBindings = GetGraphicsCaps().gles.maxShaderStorageBufferBindings;
        GetGraphicsCaps().gles.maxShaderStorageBufferBindings = 4;
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().gles.maxShaderStorageBufferBindings = m_SavedBindings;
    }
    RecordingGfxDevice device{kGfxRendererOpenGLES3x};

private:
    int32_t m_SavedBindings = 0;
};
} // namespace

TEST_F(GpuProgramParametersTests, ArrayNamesAreRecognisedByTheirSuffixOrSize)
{
    struct Case
    {
        const char* name;
        int32_t length, arraySize;
        bool result, suffix;
    };
    const Case cases[] = {{"a[0]", 4, 1, true, true}, {"[0]", 3, 1, false, false}, {"color", 5, 4, true, false}};
    for (const Case& c : cases)
    {
        bool suffix = !c.suffix;
        EXPECT_EQ(GpuProgramParameters::IsArrayParamName(c.name, c.length, c.arraySize, suffix), c.result) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
    }
}

TEST_F(GpuProgramParametersTests, BufferRecordsSitAtTheirBindingUpToTheDeviceLimit)
{
    GpuProgramParameters parameters;
    ASSERT_NE(parameters.AddBufferParam(3, "_Data", nullptr, 7, 8), nullptr);
    const std::vector<GpuProgramBufferParam>& buffers = parameters.GetBufferParams();
    ASSERT_EQ(buffers.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(buffers[i].nameID == -1 && buffers[i].index == -1) << i;
    EXPECT_EQ(buffers[3].nameID, GetPropertyID("_Data"));
    EXPECT_EQ(buffers[3].value1, 7);

    // Stored shader data can carry any binding: beyond the limit it is refused, nothing grows.
    LogCapture log;
    EXPECT_EQ(parameters.AddBufferParam(4, "_Huge", nullptr, 0, 0), nullptr);
    EXPECT_EQ(parameters.AddBufferParam(0x7FFFFFFF, "_Huge", nullptr, 0, 0), nullptr);
    EXPECT_EQ(parameters.AddBufferParam(-2, "_Huge", nullptr, 0, 0), nullptr);
    EXPECT_EQ(buffers.size(), 4u);
    EXPECT_NE(log.Text().find("_Huge"), std::string::npos);

    // A counter without a storage block has no binding: it goes after the bound records.
    ASSERT_NE(parameters.AddBufferParam(-1, "_Lone", nullptr, 2, 12), nullptr);
    ASSERT_EQ(buffers.size(), 5u);
    EXPECT_EQ(buffers[4].nameID, GetPropertyID("_Lone"));
    EXPECT_EQ(buffers[4].index, -1);
    EXPECT_EQ(buffers[4].value2, 12);

    // Other devices append.
    RecordingGfxDevice metal(kGfxRendererMetal);
    SetGfxDevice(&metal);
    GpuProgramParameters appended;
    appended.AddBufferParam(9, "_Data", nullptr, 0, 0);
    EXPECT_EQ(appended.GetBufferParams().size(), 1u);
}

TEST_F(GpuProgramParametersTests, RegistrationKeepsKnownNamesAndPerDrawMatricesApart)
{
    GpuProgramParameters parameters;
    GpuProgramParameters::KnownNames known;
    parameters.AddValueParam(0, 0, 4, "_Zeta", -1, &known);
    parameters.AddValueParam(1, 0, 4, "_Alpha", -1, &known);
    parameters.AddValueParam(2, 0, 4, "_Alpha", -1, &known);
    parameters.AddTextureParam(0, 0, "_MainTex", 2, &known);
    // A built-in name is not an ordinary one.
    parameters.AddValueParam(3, 0, 4, "_ProjectionParams", -1, &known);
    EXPECT_EQ(known.size(), 3u);
    EXPECT_TRUE(std::is_sorted(known.begin(), known.end()));

    EXPECT_EQ(parameters.AddMatrixParam(8, 0, GetPerDrawMatrixParamName(0), 4, 4, -1, &known), nullptr);
    EXPECT_EQ(parameters.GetBuiltinMatrixParams()[0].location, 8);
    EXPECT_EQ(parameters.GetValueParams().size(), 4u);
    // No such constant buffer.
    EXPECT_EQ(parameters.AddValueParam(0, 0, 4, "_X", 5, nullptr), nullptr);
}

TEST_F(GpuProgramParametersTests, IndexFindsParametersAddedAfterItWasBuilt)
{
    GpuProgramParameters parameters;
    const int32_t buffer = parameters.AddConstantBuffer("Block", 64);
    parameters.AddValueParam(0, 0, 4, "_Tint", -1, nullptr);
    parameters.AddValueParam(16, 0, 4, "_Tint", buffer, nullptr);
    parameters.EnsureIndex();
    EXPECT_TRUE(parameters.IsIndexBuilt());
    EXPECT_EQ(parameters.GetNameIndex().size(), 2u);
    EXPECT_EQ(parameters.FindValueParam(GetPropertyID("_Late")), nullptr);

    parameters.AddValueParam(1, 0, 1, "_Late", -1, nullptr);
    EXPECT_FALSE(parameters.IsIndexBuilt());
    GpuProgramParamsStream stream;
    bool anyMissing = false;
    PrepareValues(parameters, nullptr, nullptr, stream, nullptr, anyMissing);
    int32_t list = 0;
    const GpuProgramValueParam* late = parameters.FindValueParam(GetPropertyID("_Late"), &list);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->index, 1);
    EXPECT_EQ(list, -1);
}

TEST_F(GpuProgramParametersTests, StreamResolvesLocalGlobalBuiltinAndMissingValues)
{
    GpuProgramParameters parameters;
    parameters.AddValueParam(0, 0, 1, "_Missing", -1, nullptr);
    parameters.AddValueParam(1, 0, 4, "_Color", -1, nullptr)->arraySize = 1;
    parameters.AddValueParam(2, 0, 4, "_Array", -1, nullptr)->arraySize = 3;
    parameters.AddValueParam(3, 0, 4, "_ProjectionParams", -1, nullptr);
    parameters.AddTextureParam(5, 2, "_MainTex", 2, nullptr);
    parameters.AddTextureParam(6, 3, "_Cube", 4, nullptr);

    ShaderPropertySheet material(kMemMaterial), global(kMemShader);
    material.SetVector(GetPropertyID("_Color"), ShaderVector4{1, 2, 3, 4}, false);
    global.SetVector(GetPropertyID("_Array"), ShaderVector4{5, 6, 7, 8}, false);
    material.SetTextureId(GetPropertyID("_MainTex"), 42, 2);
    // Wrong dimension: not taken.
    global.SetTextureId(GetPropertyID("_Cube"), 43, 2);
    device.SetInvertProjectionMatrix(true);

    GpuProgramParamsStream stream;
    GpuProgramDependencyRecorder recorder;
    bool anyMissing = false;
    PrepareValues(parameters, &material, &global, stream, &recorder, anyMissing);
    EXPECT_TRUE(anyMissing);

    // The index sorted the list by id: find each parameter's place through it.
    parameters.EnsureIndex();
    const std::vector<GpuProgramValueParam>& values = parameters.GetValueParams();
    size_t offset = 0;
    std::vector<size_t> valueOffsets(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(ReadInt(stream, offset), int32_t(i));
        valueOffsets[i] = offset + 4;
        offset += 4 + ((values[i].arraySize > 1 || values[i].isMatrix) ? 64 : 16);
    }
    EXPECT_EQ(ReadInt(stream, offset), -1);
    auto valueAt = [&](const char* name) {
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].nameID == GetPropertyID(name))
                return valueOffsets[i];
        return size_t(0);
    };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(ReadFloat(stream, valueAt("_Missing") + 4 * k), 0.0f);
    EXPECT_EQ(ReadFloat(stream, valueAt("_Color") + 12), 4.0f);
    EXPECT_EQ(ReadFloat(stream, valueAt("_Array")), 5.0f);
    EXPECT_EQ(ReadFloat(stream, valueAt("_ProjectionParams")), -1.0f);

    offset += 4;
    EXPECT_EQ(ReadInt(stream, offset), 2);
    EXPECT_EQ(ReadInt(stream, offset + 4), 5);
    EXPECT_EQ(ReadInt(stream, offset + 8), 2);
    EXPECT_EQ(ReadInt(stream, offset + 12), 42);
    EXPECT_EQ(ReadInt(stream, offset + 24), 0);
    EXPECT_EQ(ReadInt(stream, offset + 28), -1);
    EXPECT_EQ(stream.Size(), offset + 32);

    // Only what did not come from the material is recorded.
    ASSERT_EQ(recorder.floats.size(), 1u);
    EXPECT_EQ(recorder.floats[0].position, -1);
    EXPECT_EQ(recorder.floats[0].streamOffset, valueAt("_Missing"));
    EXPECT_EQ(recorder.vectors.size(), 2u);
    ASSERT_EQ(recorder.textures.size(), 1u);
    EXPECT_EQ(recorder.textures[0].textureUnit, 6);

    // The texture section applies through the device.
    device.ClearCalls();
    const uint8_t* end = SetTexturesFromStream(stream.Data() + offset, device, kShaderFragment);
    EXPECT_EQ(end, stream.Data() + offset + 28);
    EXPECT_EQ(device.CallNames(), (std::vector<std::string>{"SetTextures"}));
}

TEST_F(GpuProgramParametersTests, OverridesWriteOnlyWhatTheSheetHas)
{
    GpuProgramParameters parameters;
    parameters.AddValueParam(0, 0, 1, "_Gloss", -1, nullptr);
    parameters.AddValueParam(1, 0, 4, "_Absent", -1, nullptr);
    parameters.AddTextureParam(0, 0, "_NoTex", 5, nullptr);
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetFloat(GetPropertyID("_Gloss"), false, 0.5f);

    GpuProgramParamsStream stream;
    PrepareOverrideValues(parameters, sheet, stream);
    parameters.EnsureIndex();
    const int32_t gloss = parameters.GetValueParams()[0].nameID == GetPropertyID("_Gloss") ? 0 : 1;
    EXPECT_EQ(ReadInt(stream, 0), gloss);
    EXPECT_EQ(ReadFloat(stream, 4), 0.5f);
    EXPECT_EQ(ReadInt(stream, 20), -1);
    EXPECT_EQ(ReadInt(stream, 24), 0);
    EXPECT_EQ(ReadInt(stream, 28), -1);
    EXPECT_EQ(stream.Size(), 32u);
}
