/*
 * Skins small random meshes through the GLES device and compares the captured vertex buffers with
 * the output of the CPU skinning kernels. A seeded fixture supplies bones, vertices and influence
 * data, and the same data feeds the pose buffer, the skinning request and the CPU path, so both
 * results line up float by float. A pose must receive its bones before a request uses it. A
 * request that is not flushed stays queued until the device runs its jobs, which has to happen
 * before the destination is read. Edited capability limits steer which pose method gets picked.
 */
#include "Runtime/GfxDevice/GLES/Buffers/TransformFeedbackSkinningGLES.h"

#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Math/VertexKernels.h"

#include "GLESLevel3Device.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace NeonVertexKernels;

// Caps that leave the pose buffer one method: uniforms, a uniform buffer, or textures.
void ForceMethod(int32_t kind)
{
    // A bone takes three vec4, or 12 components, so a limit of 16 cannot hold even the smallest
    // capacity of 8 bones, which needs 96, and the uniform method drops out. For kUniforms the
    // limit stays as found and must already be large enough for the skeleton in use.
    GLESCapabilities& gles = GetGLESCaps();
    if (kind != TFMethod::kUniforms)
        gles.maxVertexUniformComponents = 16;
    // With uniforms ruled out, this flag decides between the other two methods: true leads to the
    // uniform buffer, false to textures.
    gles.useUniformBuffers = kind == TFMethod::kUniformBuffer;
}

// A skinned mesh with random bones and influences, and what the CPU kernels make of it.
struct SkinFixture
{
    int32_t vertexCount = 0;
    int32_t influences = 0;
    VertexLayout layout = kVertexLayoutP;
    std::vector<Matrix4x4f> bones;
    std::vector<float> vertices;
    // One record per vertex, whose width depends on the influence count: a lone 4-byte index for
    // one influence, otherwise the weights followed by the indices, which makes 16 bytes for two
    // influences and 32 for four.
    std::vector<uint8_t> skinStream;

    static size_t FloatsPerVertex(VertexLayout layout)
    {
        // Position and normal take three floats each and the tangent four, the last being its
        // sign, so the strides are 12, 24 and 40 bytes.
        return layout == kVertexLayoutP ? 3 : layout == kVertexLayoutPN ? 6 : 10;
    }
    size_t Stride() const { return FloatsPerVertex(layout) * 4; }
    uint32_t Channels() const
    {
        // The mask must name the same channels that FloatsPerVertex counts, because Skin sizes the
        // destination from the floats while the capture follows the mask.
        return kTFCapturePositions | (layout != kVertexLayoutP ? kTFHasNormals : 0u) |
               (layout == kVertexLayoutPNT ? kTFHasTangents : 0u);
    }

    // Bones, vertices and influences are drawn in that order from one generator, so a seed repeats
    // the same mesh, and adding or moving a draw changes everything after it. boneCount must be at
    // least 1: the highest index is boneCount - 1, which would wrap to a huge unsigned value for
    // 0.
    SkinFixture(int32_t count, int32_t boneCount, int32_t bonesPerVertex, VertexLayout vertexLayout, uint32_t seed)
        : vertexCount(count), influences(bonesPerVertex), layout(vertexLayout)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        bones.resize(size_t(boneCount));
        for (Matrix4x4f& bone : bones)
        {
            bone.SetIdentity();
            float* m = bone.GetPtr();
            // Elements 3, 7, 11 and 15 are left out and keep their identity values, so each matrix
            // stays affine. Elements 12 to 14 are the translation and spread over -3 to 3; the
            // others lie between -1 and 1.
            for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14})
                m[i] = unit(random) * (i >= 12 ? 3.0f : 1.0f);
        }
        const size_t floats = FloatsPerVertex(layout);
        vertices.resize(size_t(count) * floats);
        for (int32_t v = 0; v < count; ++v)
        {
            float* at = &vertices[size_t(v) * floats];
            for (size_t i = 0; i < floats; ++i)
                at[i] = unit(random);
            // The tangent's last float is snapped to exactly -1 or 1, because ExpectMatchesCPU
            // compares it without a tolerance.
            if (layout == kVertexLayoutPNT)
                at[9] = at[9] < 0.0f ? -1.0f : 1.0f;
        }
        // Both bounds are inclusive. Indices are drawn independently, so a vertex may name the
        // same bone more than once.
        std::uniform_int_distribution<uint32_t> bone(0, uint32_t(boneCount - 1));
        for (int32_t v = 0; v < count; ++v)
        {
            if (influences == 1)
            {
                const uint32_t index = bone(random);
                Append(&index, 4);
                continue;
            }
            float weights[4] = {};
            float total = 0.0f;
            // The added 0.05 keeps each weight above zero, so the total is never zero when the
            // weights are divided by it.
            for (int32_t i = 0; i < influences; ++i)
                total += weights[i] = std::abs(unit(random)) + 0.05f;
            uint32_t indices[4] = {};
            for (int32_t i = 0; i < influences; ++i)
            {
                // Raw weights of 0.3 and 0.9 become 0.25 and 0.75, so the weights of a vertex add
                // up to 1 within rounding.
                weights[i] /= total;
                indices[i] = bone(random);
            }
            Append(weights, size_t(influences) * 4);
            Append(indices, size_t(influences) * 4);
        }
    }

    std::vector<float> SkinOnCPU() const
    {
        // The kernel writes the same layout it reads, so the output needs as many floats as the
        // input.
        std::vector<float> out(vertices.size());
        const auto* begin = reinterpret_cast<const uint8_t*>(vertices.data());
        // Influence count and layout together select the kernel from a table. The vertex range is
        // given as byte pointers, hence the float count times 4 for its end.
        SkinVertices[SkinVerticesIndex(influences, layout)](bones.data(), begin, begin + vertices.size() * 4,
                                                            skinStream.data(), out.data());
        return out;
    }

private:
    void Append(const void* data, size_t size)
    {
        // Copying raw bytes lets float weights and integer indices sit side by side in one untyped
        // stream.
        const auto* bytes = static_cast<const uint8_t*>(data);
        skinStream.insert(skinStream.end(), bytes, bytes + size);
    }
};

class TransformFeedbackSkinningGLES : public GLESLevel3Device
{
protected:
    void TearDown() override
    {
        // Poses are handed back before the base class starts its own teardown, while m_Device can
        // still be used. If a test stopped before making a pose, the list is empty and m_Device is
        // not touched.
        for (GfxSkinPoseBuffer* pose : m_Poses)
            m_Device->DeleteSkinPoseBuffer(pose);
        GLESLevel3Device::TearDown();
    }

    TransformFeedbackSkinPoseBuffer* Pose()
    {
        // Recording the pose leaves its deletion to TearDown, so a test must not delete it. The
        // cast has no run-time check and relies on the device creating transform feedback poses.
        GfxSkinPoseBuffer* pose = m_Device->CreateSkinPoseBuffer();
        m_Poses.push_back(pose);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }

    // Queues the mesh's skinning into a destination sized for exactly what it captures.
    GfxBuffer* Skin(const SkinFixture& mesh, TransformFeedbackSkinPoseBuffer* pose, bool flush)
    {
        // For 37 vertices with normals and tangents this is 370 floats, or 1480 bytes. Source and
        // destination share the size because the capture is packed like the input.
        const size_t size = mesh.vertices.size() * 4;
        SkinMeshInfo info;
        info.source = {VertexBuffer(mesh.vertices.data(), size), int32_t(mesh.Stride())};
        info.boneBuffer = VertexBuffer(mesh.skinStream.data(), mesh.skinStream.size());
        info.destination = VertexBuffer(nullptr, size, 3);
        info.poseBuffer = pose;
        info.vertexCount = mesh.vertexCount;
        info.bonesPerVertex = mesh.influences;
        info.channelMask = mesh.Channels();
        // A flushed request can be read back straight after this call; otherwise the caller has to
        // run the queued jobs first.
        info.lastThisFrame = flush;
        m_Device->SkinOnGPU(info);
        return info.destination;
    }

    // Positions equal the CPU kernel's; normals and tangents equal them once normalised (the
    // shader normalises, the kernel does not), the tangent sign kept.
    void ExpectMatchesCPU(const SkinFixture& mesh, GfxBuffer* destination)
    {
        // The ASSERT macros below leave only this helper, so after a mismatch the calling test
        // carries on with its next statement.
        const std::vector<float> expected = mesh.SkinOnCPU();
        const std::vector<uint8_t> bytes = ReadVertexBuffer(destination, expected.size() * 4);
        std::vector<float> captured(expected.size());
        // The bytes are copied into real float storage instead of being read through a cast
        // pointer.
        std::memcpy(captured.data(), bytes.data(), bytes.size());
        const size_t floats = SkinFixture::FloatsPerVertex(mesh.layout);
        for (int32_t v = 0; v < mesh.vertexCount; ++v)
        {
            const float* want = &expected[size_t(v) * floats];
            const float* got = &captured[size_t(v) * floats];
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(got[i], want[i], 1e-4f) << "vertex " << v << " position " << i;
            // With 3 floats the loop does not run; with 6 it visits the normal at 3; with 10 it
            // visits 3 and 6 and then stops, since 9 + 3 exceeds 10. That leaves the tangent sign
            // at float 9 out of the normalising.
            for (size_t direction = 3; direction + 3 <= floats; direction += 3)
            {
                const float length =
                    std::sqrt(want[direction] * want[direction] + want[direction + 1] * want[direction + 1] +
                              want[direction + 2] * want[direction + 2]);
                for (size_t i = direction; i < direction + 3; ++i)
                    ASSERT_NEAR(got[i], want[i] / length, 1e-4f) << "vertex " << v << " float " << i;
            }
            if (mesh.layout == kVertexLayoutPNT)
            {
                ASSERT_EQ(got[9], want[9]) << "vertex " << v;
            }
        }
    }

    std::vector<GfxSkinPoseBuffer*> m_Poses;
};
} // namespace

// 30 bones give a capacity of 32 and a shader declaring max_bone_count 32 with 96 uniform vectors;
// capacities round up to multiples of 8, and the key keeps capacities past 127 apart.
TEST_F(TransformFeedbackSkinningGLES, CapacityRoundsUpAndNamesTheShaderConstant)
{
    START_LEVEL3_DEVICE();
    // The counts 8 and 9 sit on either side of a step: an exact multiple of 8 stays as it is,
    // while one bone more takes a full step up.
    const struct
    {
        int32_t bones;
        int32_t capacity;
    } cases[] = {{30, 32}, {1, 8}, {8, 8}, {9, 16}};
    for (const auto& c : cases)
    {
        TransformFeedbackSkinPoseBuffer* pose = Pose();
        ASSERT_NE(pose, nullptr);
        const std::vector<Matrix4x4f> bones(size_t(c.bones), Matrix4x4f().SetIdentity());
        m_Device->UpdateSkinPoseBuffer(pose, bones.data(), c.bones);
        EXPECT_EQ(pose->GetBoneCapacity(), c.capacity) << c.bones;
    }
    const std::string text = BuildTransformFeedbackVertexShader(3, 32, TFMethod::kUniforms, 4, kTFCapturePositions);
    EXPECT_NE(text.find("const int max_bone_count = 32;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("uniform vec4 bones[max_bone_count*3];\n"), std::string::npos) << text;
    // 128 has its low seven bits clear, so a key that stored just seven bits of the capacity would
    // give both calls the same value.
    EXPECT_NE(GetTransformFeedbackProgramKey(128, 0, 1, 1), GetTransformFeedbackProgramKey(0, 0, 1, 1));
}

// With 1024 vertex uniform components the uniform method holds capacities below 82; larger
// skeletons take a uniform buffer, or textures where uniform buffers are not used; a method that
// no longer fits is replaced when the skeleton grows.
TEST_F(TransformFeedbackSkinningGLES, MethodFollowsWhatTheImplementationHolds)
{
    START_LEVEL3_DEVICE();
    GLESCapabilities& gles = GetGLESCaps();
    gles.maxVertexUniformComponents = 1024;
    // At 12 components per bone, 80 bones need 960 of the 1024 and fit, while 88 need 1056 and do
    // not.
    const struct
    {
        int32_t bones;
        bool uniformBuffers;
        int32_t kind;
    } cases[] = {{80, true, TFMethod::kUniforms},
                 {88, true, TFMethod::kUniformBuffer},
                 {88, false, TFMethod::kTextures}};
    for (const auto& c : cases)
    {
        gles.useUniformBuffers = c.uniformBuffers;
        TransformFeedbackSkinPoseBuffer* pose = Pose();
        const std::vector<Matrix4x4f> bones(size_t(c.bones), Matrix4x4f().SetIdentity());
        m_Device->UpdateSkinPoseBuffer(pose, bones.data(), c.bones);
        ASSERT_NE(pose->GetMethod(), nullptr);
        EXPECT_EQ(pose->GetMethod()->GetKind(), c.kind) << c.bones << " bones";
    }
    // The last case above left uniform buffers off, and without this line the grown skeleton below
    // would end up on textures.
    gles.useUniformBuffers = true;
    TransformFeedbackSkinPoseBuffer* pose = Pose();
    const std::vector<Matrix4x4f> bones(88, Matrix4x4f().SetIdentity());
    // One pose is updated twice, so the method must be chosen anew at the update: 16 bones take
    // 192 components, 88 take too many.
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 16);
    EXPECT_EQ(pose->GetMethod()->GetKind(), TFMethod::kUniforms);
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), 88);
    EXPECT_EQ(pose->GetMethod()->GetKind(), TFMethod::kUniformBuffer);
}

// Captured vertices equal the CPU skinning kernels' for every method and influence count, with
// and without normals and tangents; two requests of one key share a program.
TEST_F(TransformFeedbackSkinningGLES, CapturedVerticesMatchTheCPUKernels)
{
    START_LEVEL3_DEVICE();
    const GraphicsCapabilities saved = GetGraphicsCaps();
    const struct
    {
        int32_t kind;
        int32_t influences;
        VertexLayout layout;
    } cases[] = {
        {TFMethod::kUniforms, 4, kVertexLayoutP},        {TFMethod::kUniforms, 4, kVertexLayoutPNT},
        {TFMethod::kUniforms, 1, kVertexLayoutPN},       {TFMethod::kUniforms, 2, kVertexLayoutP},
        {TFMethod::kUniformBuffer, 4, kVertexLayoutPNT}, {TFMethod::kUniformBuffer, 2, kVertexLayoutPN},
        {TFMethod::kTextures, 4, kVertexLayoutPNT},      {TFMethod::kTextures, 1, kVertexLayoutP},
    };
    uint32_t seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "method " << c.kind << ", " << c.influences << " influences, layout "
                                        << int(c.layout));
        // ForceMethod lowers the uniform limit and never raises it, so each case starts again from
        // the saved caps.
        GetGraphicsCaps() = saved;
        ForceMethod(c.kind);
        // The two meshes agree in capacity, influences and layout, so they ask for the same
        // program, but differ in vertex count and seed, so bones or output mixed up between the
        // queued jobs would show in the comparison.
        const SkinFixture first(37, 30, c.influences, c.layout, seed++);
        const SkinFixture second(5, 30, c.influences, c.layout, seed++);
        TransformFeedbackSkinPoseBuffer* firstPose = Pose();
        TransformFeedbackSkinPoseBuffer* secondPose = Pose();
        m_Device->UpdateSkinPoseBuffer(firstPose, first.bones.data(), 30);
        m_Device->UpdateSkinPoseBuffer(secondPose, second.bones.data(), 30);
        ASSERT_EQ(firstPose->GetMethod()->GetKind(), c.kind);
        // Taken before either request. The check below allows one new program at most, or none if
        // the key is already cached.
        const size_t programs = GetTransformFeedbackProgramCount();
        GfxBuffer* firstOut = Skin(first, firstPose, false);
        GfxBuffer* secondOut = Skin(second, secondPose, false);
        EXPECT_EQ(GetTransformFeedbackQueuedJobCount(), 2u);
        EXPECT_LE(GetTransformFeedbackProgramCount(), programs + 1);
        // Both requests were queued without a flush, so the destinations hold no result until this
        // call.
        m_Device->RunSkinJobs();
        EXPECT_EQ(GetTransformFeedbackQueuedJobCount(), 0u);
        ExpectMatchesCPU(first, firstOut);
        ExpectMatchesCPU(second, secondOut);
    }
}

// A request without normals and tangents captures out_pos alone: 12 bytes per vertex.
TEST_F(TransformFeedbackSkinningGLES, PositionsOnlyCaptureTwelveBytesPerVertex)
{
    START_LEVEL3_DEVICE();
    const SkinFixture mesh(16, 8, 2, kVertexLayoutP, 7);
    TransformFeedbackSkinPoseBuffer* pose = Pose();
    m_Device->UpdateSkinPoseBuffer(pose, mesh.bones.data(), 8);
    GfxBuffer* out = Skin(mesh, pose, true);
    ExpectMatchesCPU(mesh, out);
    // Starting from 0 means that a query which writes nothing cannot pass for the expected 1.
    GLint varyings = 0;
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    // This asks about whichever program is current, so it relies on the skinning program still
    // being bound after the flush and the read-back.
    layer.gl.GetProgramiv(layer.GetCurrentProgram(), GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    EXPECT_EQ(varyings, 1);
}

// Three consecutive batches through the texture method use three different textures and the
// fourth reuses the first; every batch reads the bones of its own update.
TEST_F(TransformFeedbackSkinningGLES, TextureMethodRotatesThroughThreeTextures)
{
    START_LEVEL3_DEVICE();
    ForceMethod(TFMethod::kTextures);
    TransformFeedbackSkinPoseBuffer* pose = Pose();
    std::vector<GLuint> used;
    for (uint32_t batch = 0; batch < 4; ++batch)
    {
        // A new seed per batch gives new bones, so a batch that read the bones of an earlier
        // update would fail the comparison.
        const SkinFixture mesh(9, 12, 4, kVertexLayoutPN, 20 + batch);
        m_Device->UpdateSkinPoseBuffer(pose, mesh.bones.data(), 12);
        // The method is fetched again after each update, and its kind is checked before the
        // texture is asked for through the cast pointer.
        auto* method = static_cast<TextureTFMethod*>(pose->GetMethod());
        ASSERT_EQ(method->GetKind(), TFMethod::kTextures);
        used.push_back(method->GetCurrentTexture());
        ExpectMatchesCPU(mesh, Skin(mesh, pose, true));
    }
    // Comparing neighbours alone would miss batches 0 and 2 sharing a texture, so each pair of the
    // first three is checked.
    EXPECT_NE(used[0], used[1]);
    EXPECT_NE(used[1], used[2]);
    EXPECT_NE(used[0], used[2]);
    EXPECT_EQ(used[3], used[0]);
}

// A program that cannot be built drops the request with the message; nothing is queued or
// cached, so the next request of the key tries again.
TEST_F(TransformFeedbackSkinningGLES, ProgramFailureDropsTheRequest)
{
    START_LEVEL3_DEVICE();
    // Uniforms the implementation claims to hold but cannot link.
    GetGLESCaps().maxVertexUniformComponents = 1 << 22;
    const SkinFixture mesh(4, 8, 1, kVertexLayoutP, 3);
    // 40000 bones need 480000 components, which is below the claimed 4194304, so the uniform
    // method is picked and the failure comes later, when the program is built. The mesh itself has
    // just 8 bones, which is enough for its indices.
    std::vector<Matrix4x4f> bones(40000, Matrix4x4f().SetIdentity());
    TransformFeedbackSkinPoseBuffer* pose = Pose();
    m_Device->UpdateSkinPoseBuffer(pose, bones.data(), int32_t(bones.size()));
    ASSERT_EQ(pose->GetMethod()->GetKind(), TFMethod::kUniforms);
    const size_t programs = GetTransformFeedbackProgramCount();
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // A fresh capture per attempt proves that the second request logs its own message, and so
        // that the failure was not remembered.
        LogCapture capture;
        Skin(mesh, pose, false);
        EXPECT_NE(capture.Text().find("Transform Feedback"), std::string::npos) << capture.Text();
        EXPECT_EQ(GetTransformFeedbackQueuedJobCount(), 0u);
        EXPECT_EQ(GetTransformFeedbackProgramCount(), programs);
    }
}
