/*
 * Checks skinned meshes from the bare deformation kernels up to render nodes and GPU requests. The
 * first tests hand self-made SkinMeshInfo records straight to the kernels and the blend shape
 * code. Later ones put renderers on game objects, let PrepareSkin fill such a record, and read the
 * output once SkinJob has run. The fixtures build on one base and add a recording device, a fake
 * animation module or GPU skinning. These replace process-wide state, so the order in which each
 * fixture undoes its changes matters.
 */
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/BlendShapeBinding.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VertexKernels.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// The rotation turns about three axes by different angles and the scale differs per axis, so a
// kernel that mixes up rows, columns or axes gives visibly different numbers.
Matrix4x4f MakeBone(float angle, const Vector3f& position, float scale)
{
    Matrix4x4f m;
    m.SetTRS(position, EulerToQuaternion(Vector3f(angle, 2.0f * angle, -angle)), Vector3f(scale, scale * 0.5f, 1));
    return m;
}

// A packed stream of count vertices of floatsPerVertex floats, with distinct values.
std::vector<float> MakeStream(int count, int floatsPerVertex)
{
    std::vector<float> values(size_t(count * floatsPerVertex));
    // Magnitudes stay at or below 3.5, small enough for the kernels' results to be compared with
    // an absolute tolerance.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(float(i) * 0.37f) * 3.0f + (i % 4 == 3 ? 0.5f : 0.0f);
    return values;
}

// Kernels over a packed stream, with four bones and influences of 1, 2 or 4 per vertex.
struct KernelCase
{
    int bones;
    int floats;
    bool normals;
    bool tangents;
};

// Owns everything that info points to. Because info holds raw pointers into these vectors, the
// object has to outlive the kernel call, a copy's info would still point into the original, and a
// vector that gets new storage needs its pointer set again.
struct KernelInput
{
    std::vector<Matrix4x4f> matrices;
    std::vector<uint32_t> one;
    std::vector<BoneInfluenceTwo> two;
    std::vector<BoneInfluence> four;
    std::vector<float> source;
    SkinMeshInfo info;

    KernelInput(const KernelCase& c, int vertices)
    {
        // Bone i sits at x = i with scale 1 + 0.25 * i, so bone 2 has scale 1.5. No two bones are
        // alike, and picking the wrong one changes the result.
        for (int i = 0; i < 4; ++i)
            matrices.push_back(MakeBone(0.3f * float(i + 1), Vector3f(float(i), -1.0f, 2.0f), 1.0f + 0.25f * float(i)));
        // Vertex v starts at bone v % 4 and takes the following ones in a ring: vertex 3 uses
        // bones 3, 0, 1 and 2. The weights of a vertex sum to 1 in both weighted forms.
        for (int v = 0; v < vertices; ++v)
        {
            one.push_back(uint32_t(v % 4));
            two.push_back({{0.7f, 0.3f}, {v % 4, (v + 1) % 4}});
            four.push_back({{0.4f, 0.3f, 0.2f, 0.1f}, {v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4}});
        }
        source = MakeStream(vertices, c.floats);
        info.bonesPerVertex = c.bones;
        info.boneCount = 4;
        info.skinMatrices = matrices.data();
        // The influence pointer is untyped, so it must be chosen by the same count that goes into
        // bonesPerVertex; otherwise a kernel would read elements of the wrong size.
        info.influences = c.bones == 1 ? static_cast<const void*>(one.data())
                          : c.bones == 2 ? static_cast<const void*>(two.data())
                                         : static_cast<const void*>(four.data());
        info.vertexCount = vertices;
        info.input = source.data();
        // Strides and offsets are in bytes. The full layout of 10 floats has a stride of 40, with
        // the position at 0, the normal at 12 and the tangent at 24.
        info.inputStride = info.outputStride = c.floats * 4;
        info.hasNormals = c.normals;
        info.hasTangents = c.tangents;
        info.normalOffset = c.normals ? 12 : 0;
        info.tangentOffset = c.tangents ? 24 : 0;
    }
};

// Stops at the first float that differs, so one wrong matrix does not flood the log. The
// assertions return from this helper only; the calling test goes on.
void ExpectNear(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance) << "float " << i;
}
} // namespace

TEST(SkinningKernels, VectorAndPortableKernelsAgreeForEveryLayoutAndBoneCount)
{
    // The float count follows from the attributes: 3 for the position, 3 more for a normal and 4
    // more for a tangent with its sign.
    const KernelCase cases[] = {
        {1, 3, false, false}, {1, 6, true, false}, {1, 10, true, true}, {2, 3, false, false}, {2, 6, true, false},
        {2, 10, true, true},  {4, 3, false, false}, {4, 6, true, false}, {4, 10, true, true},
    };
    for (const KernelCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones, " << c.floats << " floats");
        // An odd count, so the vector routines' tails run too.
        KernelInput input(c, 37);
        // The two fill values differ, so a float that neither kernel writes shows up as -7 against
        // -9 instead of passing as equal.
        std::vector<float> generic(input.source.size(), -7.0f), vectorised(input.source.size(), -9.0f);
        SkinMeshGeneric(input.info, input.source.data(), generic.data());
        ASSERT_TRUE(SkinMeshVectorized(input.info, input.source.data(), vectorised.data()));
        ExpectNear(generic, vectorised, 1e-5f);
        // The tangent's sign comes through untouched.
        if (c.tangents)
        {
            // Float 9 is the fourth tangent component of vertex 0, after three floats each of
            // position, normal and tangent direction.
            EXPECT_EQ(generic[9], input.source[9]);
        }
    }
}

TEST(SkinningKernels, TwoHalfWeightsApplyTheAverageMatrixWithoutRenormalising)
{
    KernelInput input({2, 6, true, false}, 1);
    // Overwrites the element in place, so the pointer in info.influences stays good. Both bones
    // get the same weight, and bones 0 and 2 differ in rotation, scale and position.
    input.two[0] = {{0.5f, 0.5f}, {0, 2}};
    input.source = {1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 0.0f};
    // Assigning to the vector may change its storage, so the pointer is taken again.
    input.info.input = input.source.data();
    std::vector<float> out(6);
    SkinMeshGeneric(input.info, input.source.data(), out.data());
    // Blending is linear: two weights of 0.5 must give the same result as one matrix that is the
    // element-wise mean of the two bones.
    Matrix4x4f average;
    for (int e = 0; e < 16; ++e)
        average[e] = 0.5f * (input.matrices[0][e] + input.matrices[2][e]);
    const Vector3f p = average.MultiplyPoint3(Vector3f(1, 2, 3));
    const Vector3f n = average.MultiplyVector3(Vector3f(0, 1, 0));
    ExpectNear(out, {p.x, p.y, p.z, n.x, n.y, n.z}, 1e-5f);
    // Checks the test's own input. Only if the expected normal is clearly not of length 1 can the
    // comparison above tell a plain blend from one that normalises its result.
    EXPECT_GT(std::fabs(Magnitude(n) - 1.0f), 1e-3f);
}

TEST(SkinningKernels, VectorRoutinesDeclineTangentsWithoutNormalsAndUnpackedStrides)
{
    // Ten floats leave room for a normal, but the record says there is none, a combination for
    // which the vector routine has to return false.
    KernelInput tangentsOnly({1, 10, false, true}, 4);
    std::vector<float> out(tangentsOnly.source.size());
    EXPECT_FALSE(SkinMeshVectorized(tangentsOnly.info, tangentsOnly.source.data(), out.data()));
    // Position and normal pack into 24 bytes, while eight floats make a stride of 32, so each
    // vertex is followed by padding.
    KernelInput padded({1, 8, true, false}, 4);
    padded.info.inputStride = padded.info.outputStride = 32;
    EXPECT_FALSE(SkinMeshVectorized(padded.info, padded.source.data(), out.data()));
}

// --- Blend shapes ---

namespace
{
// One position-only vertex and one channel whose frames each move it by +1 in x at its full weight.
struct BlendShapeFixture
{
    BlendShapeData shapes;
    float vertex[3] = {0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    // Points at the members vertex, weight and shapes, so a fixture must be used where it was
    // built; a copy would still read the first one's data.
    SkinMeshInfo info;

    explicit BlendShapeFixture(std::vector<float> fullWeights)
    {
        for (size_t f = 0; f < fullWeights.size(); ++f)
        {
            BlendShapeVertex delta;
            // Frame f moves by 10^f, so which frames applied at what weight can be read back.
            delta.vertex = Vector3f(std::pow(10.0f, float(f)), 0, 0);
            shapes.vertices.push_back(delta);
            MeshBlendShape frame;
            // Frame f owns just the delta at index f, which was pushed a few lines above.
            frame.firstVertex = uint32_t(f);
            frame.vertexCount = 1;
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(fullWeights[f]);
        }
        MeshBlendShapeChannel channel;
        channel.frameCount = int32_t(fullWeights.size());
        shapes.channels.push_back(channel);
        info.vertexCount = 1;
        info.input = vertex;
        info.inputStride = info.outputStride = 12;
        info.weightCount = 1;
        info.blendShapeWeights = &weight;
        info.blendShapeData = &shapes;
    }
    // Changes the weight that info already points at and runs the blend. The source vertex is at
    // 0, so the returned x is the sum of the frames' moves, each times the share it was given.
    float Apply(float w)
    {
        weight = w;
        float out[3] = {};
        ApplyBlendShapes(info, out);
        return out[0];
    }
};
} // namespace

TEST(BlendShapes, FramesBlendByTheirFullWeights)
{
    // Frame 0 moves x by 1, frame 1 by 10 and frame 2 by 100. Weight 75 is halfway between full
    // weights 50 and 100, so each frame counts half: 0.5 + 5 = 5.5. Weight 25 is halfway to the
    // first frame and gives 0.5. A single frame does not overshoot: 200 out of 100 still moves by
    // 1.
    struct Case
    {
        std::vector<float> fullWeights;
        float weight;
        float expectedX;
    } const cases[] = {
        {{50, 100}, 75.0f, 0.5f * 1 + 0.5f * 10},
        {{50, 100}, 25.0f, 0.5f},
        {{50, 100}, 0.00005f, 0.0f},
        {{100}, 200.0f, 1.0f},
        {{100}, 50.0f, 0.5f},
        // Past the last frame there is no frame to pair with: the last one applies fully.
        {{50, 100}, 150.0f, 10.0f},
        {{10, 20, 40}, 1000.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        BlendShapeFixture fixture(c.fullWeights);
        EXPECT_NEAR(fixture.Apply(c.weight), c.expectedX, 1e-5f);
    }
}

TEST(BlendShapes, NormalsAndTangentsFollowTheFrameFlags)
{
    BlendShapeFixture fixture({100});
    // Position in floats 0 to 2, normal +y in 3 to 5, tangent +x in 6 to 8 and its sign, -1, in 9.
    float vertex[10] = {0, 0, 0, 0, 1, 0, 1, 0, 0, -1};
    fixture.shapes.vertices[0].normal = Vector3f(0, 0, 1);
    fixture.shapes.vertices[0].tangent = Vector3f(0, 1, 0);
    fixture.info.input = vertex;
    fixture.info.inputStride = fixture.info.outputStride = 40;
    fixture.info.hasNormals = fixture.info.hasTangents = true;
    fixture.info.normalOffset = 12;
    fixture.info.tangentOffset = 24;
    struct Case
    {
        bool normals, tangents;
        float normalZ, tangentY;
    } const cases[] = {{false, false, 0, 0}, {true, false, 1, 0}, {true, true, 1, 1}};
    for (const Case& c : cases)
    {
        // The deltas are present in each case; only these flags decide whether the normal and
        // tangent parts are applied.
        fixture.shapes.shapes[0].hasNormals = c.normals;
        fixture.shapes.shapes[0].hasTangents = c.tangents;
        fixture.weight = 100.0f;
        float out[10] = {};
        ApplyBlendShapes(fixture.info, out);
        // Normal z and tangent y are 0 in the source, so only the deltas can raise them. A z of 1
        // beside the source's y of 1 also shows that the sum is not normalised, which would give
        // about 0.707. The sign in float 9 has no delta and stays -1.
        EXPECT_FLOAT_EQ(out[5], c.normalZ);
        EXPECT_FLOAT_EQ(out[7], c.tangentY);
        EXPECT_FLOAT_EQ(out[9], -1.0f);
    }
}

// --- The renderer ---

namespace
{
// Base fixture for tests that need whole renderers. Game objects made through MakeGameObject are
// remembered and destroyed at the end of the test, so tests can make as many as they like, once
// per case in a loop for example.
class SkinnedMeshRendererTest : public MeshTest
{
protected:
    // Runs after the destructors of derived fixtures, when their members are already gone. A
    // fixture whose objects need those members must destroy them itself and empty the list.
    ~SkinnedMeshRendererTest() override
    {
        // Newest first, so that children go before the parents made ahead of them.
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectHighLevel(*it);
    }
    // The renderer is on no game object and has no transform. That is enough for weights, blend
    // shapes and bindings; tests that use bones, matrices or bounds call AddRenderer.
    SkinnedMeshRenderer& MakeRenderer(Mesh* mesh)
    {
        auto& renderer = static_cast<SkinnedMeshRenderer&>(MakeObject(SkinnedMeshRenderer::kClassID));
        renderer.SetSharedMesh(mesh);
        return renderer;
    }
    GameObject& MakeGameObject(const char* name = "skinned")
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    SkinnedMeshRenderer& AddRenderer(GameObject& gameObject, Mesh* mesh)
    {
        auto& renderer = *static_cast<SkinnedMeshRenderer*>(AddComponent(gameObject, SkinnedMeshRenderer::kClassID));
        renderer.SetSharedMesh(mesh);
        return renderer;
    }
    // A quad with channels named "a", "b", "c", each moving vertex 1 by +1 in x at weight 100.
    Mesh& MakeShapedQuad(int channels = 3)
    {
        Mesh& mesh = MakeQuad();
        BlendShapeData shapes;
        for (int c = 0; c < channels; ++c)
        {
            BlendShapeVertex delta;
            delta.vertex = Vector3f(1, 0, 0);
            delta.index = 1;
            shapes.vertices.push_back(delta);
            MeshBlendShape frame;
            // Channel c has one frame and that frame one delta, so the same index c serves as
            // firstVertex here and as frameIndex below.
            frame.firstVertex = uint32_t(c);
            frame.vertexCount = 1;
            shapes.shapes.push_back(frame);
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            // Names are single letters counted up from 'a', and the hash covers the letter without
            // the terminating zero.
            const std::string name(1, char('a' + c));
            channel.name.Assign(name.c_str(), kMemVertexData);
            channel.nameHash = CRC32Finish(CRC32Update(CRC32Init(), name.data(), name.size()));
            channel.frameIndex = c;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
        }
        // An EXPECT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(mesh.SetBlendShapeData(shapes));
        return mesh;
    }
    // Two bones at the origin and at x = 10, every vertex on the first; bind poses the identity.
    void AddBones(Mesh& mesh, SkinnedMeshRenderer& renderer, int32_t boneIndex = 0)
    {
        const Matrix4x4f identity[2] = {Matrix4x4f::Identity(), Matrix4x4f::Identity()};
        mesh.SetBindposes(identity, 2);
        std::vector<BoneInfluence> weights(mesh.GetVertexCount());
        for (BoneInfluence& w : weights)
        {
            w.weight[0] = 1.0f;
            // Passing 2 names a bone past the two made here, which is how tests get influences
            // that do not fit the bones.
            w.boneIndex[0] = boneIndex;
        }
        mesh.SetBoneWeights(weights.data(), uint32_t(weights.size()));
        dynamic_array<PPtr<Transform>> bones;
        for (int b = 0; b < 2; ++b)
        {
            GameObject& bone = MakeGameObject();
            // Bone 0 stands at x = 5 and bone 1 at x = 15. With identity bind poses, a vertex that
            // hangs on bone 0 is moved by 5 in x.
            bone.GetTransform().SetPosition(Vector3f(10.0f * float(b) + 5.0f, 0, 0));
            bones.push_back(PPtr<Transform>(bone.GetTransform().GetInstanceID()));
        }
        renderer.SetBones(bones);
        // One bone per vertex is enough while all the weight is on the first influence. A test
        // that wants another quality has to set it after this call.
        renderer.SetQuality(1);
    }
    // Kept in order of creation, which the destructor relies on to reach children before their
    // parents.
    std::vector<GameObject*> m_GameObjects;
};

// Copies into a standard vector so that the weights can be compared with a literal list in one
// step.
std::vector<float> Weights(const SkinnedMeshRenderer& renderer)
{
    const dynamic_array<float>& w = renderer.GetBlendShapeWeights();
    return std::vector<float>(w.begin(), w.end());
}
} // namespace

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreSetInsideTheChannelsOnly)
{
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeShapedQuad());
    renderer.SetBlendShapeWeight(2, 50.0f);
    EXPECT_EQ(Weights(renderer), (std::vector<float> {0, 0, 50}));
    // -1 arrives as the largest uint32_t, yet the message must show -1, so the renderer has to
    // print the index as a signed number. A refused index leaves the stored weights as they were.
    for (int32_t index : {3, -1})
    {
        // A new capture for each index, so the message for 3 cannot satisfy the check for -1.
        LogCapture log;
        renderer.SetBlendShapeWeight(uint32_t(index), 10.0f);
        EXPECT_TRUE(Contains(log.Text(), "Array index (" + std::to_string(index) + ") is out of bounds (size=3)"));
        EXPECT_EQ(Weights(renderer), (std::vector<float> {0, 0, 50}));
    }
    EXPECT_EQ(renderer.GetBlendShapeWeight(2), 50.0f);
    // Reads outside the channels give 0, at one past the end as well as at the largest index.
    EXPECT_EQ(renderer.GetBlendShapeWeight(3), 0.0f);
    EXPECT_EQ(renderer.GetBlendShapeWeight(uint32_t(-1)), 0.0f);
}

TEST_F(SkinnedMeshRendererTest, SkinWithBlendShapesAloneMovesTheShapedVertex)
{
    Mesh& mesh = MakeShapedQuad();
    SkinnedMeshRenderer& renderer = MakeRenderer(&mesh);
    renderer.SetBlendShapeWeight(1, 100.0f);
    // With these flags the result goes to the memory behind GetCPUSkinOutput, where the test can
    // read it without a device buffer.
    SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
    ASSERT_NE(info, nullptr);
    // Trailing zero weights are left out.
    EXPECT_EQ(info->weightCount, 2);
    EXPECT_EQ(info->boneCount, 0);
    // Asks the job to release the record, so info is not touched after SkinJob.
    info->freeAfterSkinning = true;
    SkinJob(info);
    std::vector<Vector3f> before(mesh.GetVertexCount());
    mesh.GetVertices(before.data());
    const auto* out = reinterpret_cast<const float*>(renderer.GetCPUSkinOutput().data());
    // The output is read as floats, so vertex 1 starts at stride / 4. Vertex 0 has no delta in any
    // channel and must keep its x.
    const uint32_t floats = mesh.GetVertexData().GetStream(0).stride / 4;
    EXPECT_FLOAT_EQ(out[1 * floats], before[1].x + 1.0f);
    EXPECT_FLOAT_EQ(out[0], before[0].x);
}

TEST_F(SkinnedMeshRendererTest, ChannelsTheMeshNoLongerHasAreNotApplied)
{
    Mesh& mesh = MakeShapedQuad();
    SkinnedMeshRenderer& renderer = MakeRenderer(&mesh);
    renderer.SetBlendShapeWeight(2, 100.0f);
    // The renderer hears nothing of this; its channel count is stale.
    ASSERT_TRUE(mesh.SetBlendShapeData(BlendShapeData()));
    EXPECT_EQ(renderer.GetBlendShapeChannelCount(), 3);
    // Weight 2 is still stored in the renderer, but the record follows the channels the mesh has
    // now, which are none. Trusting the stale count would read shape data that is gone.
    SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->weightCount, 0);
    // No job runs on this record, so the test has to free it.
    FreeSkinMeshInfo(info);
}

TEST_F(SkinnedMeshRendererTest, BonesMoveVerticesAndBadInfluencesAreRefused)
{
    GameObject& gameObject = MakeGameObject();
    Mesh& mesh = MakeQuad();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
    AddBones(mesh, renderer);
    SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 2);
    SkinJob(info);
    std::vector<Vector3f> before(mesh.GetVertexCount());
    mesh.GetVertices(before.data());
    const auto* out = reinterpret_cast<const float*>(renderer.GetCPUSkinOutput().data());
    // Bone 0 stands at x = 5, its bind pose is the identity and the renderer's own object has not
    // been moved, so the whole bone position shows up as an offset.
    EXPECT_FLOAT_EQ(out[0], before[0].x + 5.0f);

    // Replaces the weights and bones of the same mesh. Index 2 is one past the last bone, and
    // PrepareSkin must return null for the whole mesh, since skinning would read a matrix that
    // does not exist.
    AddBones(mesh, renderer, 2);
    LogCapture log;
    EXPECT_EQ(renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput), nullptr);
    EXPECT_TRUE(Contains(log.Text(), "Bone influences do not match bones."));
}

TEST_F(SkinnedMeshRendererTest, RootScaleReachesTheMatrixOfUnskinnedMeshesOnly)
{
    // The object is scaled by (2, 1, 1). Without bones the scale enters the matrix and element (0,
    // 0) is 2; with bones it is left out and the element is 1. The flag for non-uniform scale
    // follows the quality once there are bones: clear at 1, set at 2 and 4.
    struct Case
    {
        bool skinned;
        int32_t quality;
        float matrixX;
        bool nonUniformBit;
    } const cases[] = {
        {false, 1, 2.0f, true},
        {true, 1, 1.0f, false},
        {true, 2, 1.0f, true},
        {true, 4, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skinned " << c.skinned << ", quality " << c.quality);
        GameObject& gameObject = MakeGameObject();
        gameObject.GetTransform().SetLocalScale(Vector3f(2, 1, 1));
        Mesh& mesh = MakeQuad();
        SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
        if (c.skinned)
            AddBones(mesh, renderer);
        renderer.SetQuality(c.quality);
        // Comes after the scale, the bones and the quality, so that the transform info read next
        // reflects all three.
        renderer.SetTransformDirty();
        const TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_FLOAT_EQ(info.worldMatrix.Get(0, 0), c.matrixX);
        EXPECT_EQ((info.transformType & kNonUniformScaleTransform) != 0, c.nonUniformBit);
    }
}

TEST_F(SkinnedMeshRendererTest, BoundsFollowTheBonesWhenUpdatedOffscreen)
{
    GameObject& gameObject = MakeGameObject();
    Mesh& mesh = MakeQuad();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
    AddBones(mesh, renderer);
    renderer.SetUpdateWhenOffscreen(true);
    AABB first;
    renderer.SetTransformDirty();
    renderer.GetWorldAABB(first);
    Transform* bone = static_cast<Transform*>(DereferenceInstanceID(renderer.GetBones()[0].GetInstanceID()));
    // Moves bone 0 from x = 5 to x = 105. Each vertex hangs on this bone, so the centre of the
    // bounds must move by the same 100.
    bone->SetPosition(Vector3f(105, 0, 0));
    // Only the bone moved, not the renderer's own transform, so the test marks the renderer dirty
    // before it asks for the bounds again.
    renderer.SetTransformDirty();
    AABB moved;
    renderer.GetWorldAABB(moved);
    EXPECT_NEAR(moved.m_Center.x - first.m_Center.x, 100.0f, 1e-4f);
}

// --- Animation binding ---

TEST_F(SkinnedMeshRendererTest, BlendShapeAttributesBindByChannelName)
{
    BlendshapePropertyBinding binding;
    Mesh& mesh = MakeShapedQuad();
    SkinnedMeshRenderer& renderer = MakeRenderer(&mesh);
    GenericBinding generic;
    ASSERT_TRUE(binding.GenerateBinding("blendShape.b", false, generic));
    BoundProperty bound;
    EXPECT_EQ(binding.BindValue(renderer, generic, bound), kBindingValueTypeFloat);
    // Channel "b" is the second one, so the bound attribute is its index, 1. The value calls and
    // the property path below all work on that index.
    EXPECT_EQ(bound.attribute, 1u);
    binding.SetFloatValue(bound, 40.0f);
    EXPECT_EQ(binding.GetFloatValue(bound), 40.0f);
    EXPECT_EQ(binding.CurveAttributeToSerializedPropertyPath(bound), "m_BlendShapeWeights.Array.data[1]");

    // The new mesh has just channel "a". The binding generated earlier is still well formed, but
    // it finds no channel and gives -1 in place of a value type.
    renderer.SetSharedMesh(&MakeShapedQuad(1));
    EXPECT_EQ(binding.BindValue(renderer, generic, bound), -1);

    // Three ways to be refused: the prefix is case-sensitive, a stored property path is not an
    // attribute name, and a true second argument is turned down even with a good name.
    GenericBinding refused;
    EXPECT_FALSE(binding.GenerateBinding("BlendShape.b", false, refused));
    EXPECT_FALSE(binding.GenerateBinding("m_BlendShapeWeights.Array.data[0]", false, refused));
    EXPECT_FALSE(binding.GenerateBinding("blendShape.b", true, refused));
}

TEST_F(SkinnedMeshRendererTest, StoredWeightPathsConvertToChannelAttributes)
{
    BlendshapePropertyBinding binding;
    SkinnedMeshRenderer& renderer = MakeRenderer(&MakeShapedQuad());
    // Empty brackets count as index 0, and 3 is one past the last channel. The number
    // 18446744073709551617 is 2^64 + 1: a parser that wrapped at 64 bits would read it as 1 and
    // return channel "b". Another property's array gives an empty attribute.
    const struct
    {
        const char* path;
        const char* attribute;
    } cases[] = {
        {"m_BlendShapeWeights.Array.data[2]", "blendShape.c"},
        {"m_BlendShapeWeights.Array.data[0]", "blendShape.a"},
        {"m_BlendShapeWeights.Array.data[]", "blendShape.a"},
        {"m_BlendShapeWeights.Array.data[3]", ""},
        {"m_BlendShapeWeights.Array.data[18446744073709551617]", ""},
        {"m_BlendShapeWeights.Array.data[99999999999999999999999999]", ""},
        {"m_Materials.Array.data[0]", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(renderer, c.path), c.attribute) << c.path;
}

TEST(BlendShapeChannels, LookUpsFindTheFirstMatch)
{
    BlendShapeData data;
    for (const char* name : {"dent", "crack", "dent"})
    {
        MeshBlendShapeChannel channel;
        channel.name.Assign(name, kMemVertexData);
        // All three channels share one hash and two share a name, so both look-ups have several
        // matches and must settle on the lowest index.
        channel.nameHash = 7;
        data.channels.push_back(channel);
    }
    EXPECT_EQ(GetBlendShapeChannelIndexByName(data, "dent"), 0);
    EXPECT_EQ(GetBlendShapeChannelIndexByName(data, "crack"), 1);
    EXPECT_EQ(GetBlendShapeChannelIndexByName(data, "none"), -1);
    EXPECT_EQ(GetBlendShapeChannelIndexByHash(data, 7), 0);
    EXPECT_EQ(GetBlendShapeChannelIndexByHash(data, 8), -1);
    EXPECT_STREQ(GetBlendShapeChannelName(data, 1), "crack");
    // Out of range on either side gives an empty string and not null, so a caller can use the
    // result without a check.
    EXPECT_STREQ(GetBlendShapeChannelName(data, 3), "");
    EXPECT_STREQ(GetBlendShapeChannelName(data, -1), "");
}


// --- On a device ---

namespace
{
// Runs renderers against a device whose buffers can be read back. The destructor cleans up the
// queue, then destroys the objects, and only then uninstalls the device, which is a member and
// ceases to exist right after.
class SkinnedMeshDeviceTest : public SkinnedMeshRendererTest
{
protected:
    SkinnedMeshDeviceTest() { SetGfxDevice(&device); }
    ~SkinnedMeshDeviceTest() override
    {
        queue.Cleanup();
        // The renderers give their buffers back to the device they came from.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        // The base destructor walks the same list and would otherwise destroy the objects a second
        // time.
        m_GameObjects.clear();
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice device;
    RenderNodeQueue queue;
};
} // namespace

TEST_F(SkinnedMeshDeviceTest, VisibleRenderersAreSkinnedIntoTheirBufferAndDrawnFromIt)
{
    GameObject& gameObject = MakeGameObject();
    Mesh& mesh = MakeShapedQuad();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
    renderer.SetBlendShapeWeight(1, 100.0f);
    EXPECT_FALSE(renderer.IsInSkinList());
    // Becoming visible puts the renderer on the list that UpdateSkinnedMeshes works from; having a
    // mesh and an active weight was not enough.
    renderer.BecameVisible();
    EXPECT_TRUE(renderer.IsInSkinList());
    // The count is process-wide, so 1 also means that no earlier test left a renderer behind.
    EXPECT_EQ(GetVisibleSkinnedMeshCount(), 1u);

    UpdateSkinnedMeshes(kSkinPassRender);
    // The skinning may still be under way when UpdateSkinnedMeshes returns, so the buffer is read
    // only after this wait.
    renderer.WaitForSkin();
    ASSERT_NE(renderer.GetSkinnedVertexBuffer(), nullptr);
    const std::vector<uint8_t>* bytes = device.BufferBytes(renderer.GetSkinnedVertexBuffer());
    ASSERT_NE(bytes, nullptr);
    const uint32_t stride = mesh.GetVertexData().GetStream(0).stride;
    ASSERT_EQ(bytes->size(), size_t(stride) * mesh.GetVertexCount());
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.GetVertices(positions.data());
    float moved[3];
    // The device holds plain bytes, so the floats are copied out and not read through a cast
    // pointer. Vertex 1, the one the shapes move, starts one stride in.
    std::memcpy(moved, bytes->data() + stride, sizeof(moved));
    EXPECT_FLOAT_EQ(moved[0], positions[1].x + 1.0f);
    std::memcpy(moved, bytes->data(), sizeof(moved));
    EXPECT_FLOAT_EQ(moved[0], positions[0].x);

    // No empty slot, so no process-wide default material is made for it.
    renderer.SetMaterialCount(0);
    const int32_t node = renderer.AddToRenderNodeQueue(queue, -1, -1, 0);
    ASSERT_GE(node, 0);
    EXPECT_EQ(queue.nodes[node].nodeType, kRenderNodeSkinnedMeshRenderer);
    const auto* data = queue.GetExtra<MeshRenderData>(uint32_t(queue.nodes[node].customDataOffset));
    // The node must draw from the skinned buffer; without the replacement it would show the mesh's
    // undeformed vertices.
    EXPECT_EQ(data->replacementBuffer, renderer.GetSkinnedVertexBuffer());

    renderer.BecameInvisible();
    EXPECT_FALSE(renderer.IsInSkinList());
}

TEST_F(SkinnedMeshDeviceTest, ARendererThatCannotBeSkinnedAddsNoNode)
{
    GameObject& gameObject = MakeGameObject();
    Mesh& mesh = MakeQuad();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
    // Index 2 lies past both bones, so the skin cannot be prepared. The renderer then adds nothing
    // to the queue and returns -1 where it would return a node index.
    AddBones(mesh, renderer, 2);
    LogCapture log;
    EXPECT_EQ(renderer.AddToRenderNodeQueue(queue, -1, -1, 0), -1);
    EXPECT_TRUE(Contains(log.Text(), "Bone influences do not match bones."));
}

TEST_F(SkinnedMeshDeviceTest, TheClothPassFindsNothingToSkin)
{
    GameObject& gameObject = MakeGameObject();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &MakeShapedQuad());
    renderer.SetBlendShapeWeight(0, 100.0f);
    renderer.BecameVisible();
    // The renderer is visible and has an active weight, so the render pass would skin it. The
    // cloth pass must leave both possible outputs, the device buffer and the CPU memory,
    // untouched.
    UpdateSkinnedMeshes(kSkinPassCloth);
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer(), nullptr);
    EXPECT_TRUE(renderer.GetCPUSkinOutput().empty());
}

TEST_F(SkinnedMeshRendererTest, ParticleRecordsHoldSkinMatricesRelativeToTheMatrix)
{
    GameObject& gameObject = MakeGameObject();
    Mesh& mesh = MakeShapedQuad();
    SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
    AddBones(mesh, renderer);
    renderer.SetBlendShapeWeight(0, 100.0f);
    Matrix4x4f emitter;
    // A pure move by 3 in y with no rotation, so matrices relative to the emitter differ from
    // world matrices by -3 in y alone.
    emitter.SetTR(Vector3f(0, 3, 0), Quaternionf(0, 0, 0, 1));
    SkinMeshInfo* info = renderer.PrepareSkinForParticles(emitter);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 2);
    // The weight set above is left out of this kind of record, and it names no output: it carries
    // the bone matrices but no place to write vertices.
    EXPECT_EQ(info->weightCount, 0);
    EXPECT_EQ(info->output, nullptr);
    // Bone 0 sits at (5, 0, 0) in the world: (5, -3, 0) from the emitter.
    EXPECT_FLOAT_EQ(info->skinMatrices[0].GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(info->skinMatrices[0].GetPosition().y, -3.0f);
    FreeSkinMeshInfo(info);
}

TEST_F(SkinnedMeshRendererTest, WithoutBonesTheRendererStaysUnboundAndSkinsItsBlendShapes)
{
    // The mesh has two bind poses. Two name hashes agree with that and pass quietly; one does not
    // and is logged. In both cases the record has no bones and keeps the one active blend shape
    // weight.
    struct Case
    {
        size_t hashes;
        bool logged;
    } const cases[] = {{2, false}, {1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hashes << " name hashes");
        GameObject& gameObject = MakeGameObject();
        Mesh& mesh = MakeShapedQuad();
        SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
        AddBones(mesh, renderer);
        // Without bone transforms the renderer has to look for an animator's skeleton, and there
        // is no animator here.
        renderer.SetBones(dynamic_array<PPtr<Transform>>());
        mesh.GetBoneNameHashes().resize(c.hashes, 7u);
        renderer.SetBlendShapeWeight(0, 100.0f);
        LogCapture log;
        SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->boneCount, 0);
        EXPECT_EQ(info->weightCount, 1);
        EXPECT_EQ(Contains(log.Text(), "Bones do not match bindpose."), c.logged);
        FreeSkinMeshInfo(info);
    }
}

namespace
{
constexpr ClassID kAnimatorClassID = 95;

// An animation module whose animators share one skeleton: name hashes map to nodes, and node n's
// skin matrix moves by n in x (its world matrix also by 100 in y).
class SkeletonAnimation final : public IAnimation
{
public:
    // The interface requires it, but nothing in these tests depends on it.
    void RegisterBinding(int32_t, int32_t, IAnimationBinding*) override {}
    // Records the call before looking anything up, so failed attempts count too. It stops at the
    // first unknown hash, which means out can be partly filled when the result is false.
    bool BindSkeleton(Component& animator, const uint32_t* hashes, size_t count, uint16_t* out) override
    {
        boundAnimators.push_back(&animator);
        for (size_t i = 0; i < count; ++i)
        {
            const auto node = nodes.find(hashes[i]);
            if (node == nodes.end())
                return false;
            out[i] = node->second;
        }
        return true;
    }
    // Keeps a copy of the job and then writes job.count matrices. The pointers in the copy still
    // refer to the caller's buffers, so a test should compare them later but not read through
    // them. Node 3 gives a move by (3, 0, 0), or (3, 100, 0) in world space, which makes both the
    // node and the space visible in the result.
    bool ComputeSkinMatrices(const SkinMatrixJobData& job) override
    {
        jobs.push_back(job);
        for (int32_t i = 0; i < job.count; ++i)
            job.outMatrices[i].SetTranslate(
                Vector3f(float(job.skeletonIndices[i]), job.worldSpace ? 100.0f : 0.0f, 0.0f));
        return true;
    }

    std::map<uint32_t, uint16_t> nodes;
    // One entry per BindSkeleton call, repeats included, so its size is the number of calls.
    std::vector<Component*> boundAnimators;
    std::vector<SkinMatrixJobData> jobs;
};

// CRC32 over the path without its terminating zero. The skeleton files its "body" node under this
// value, so the hash the renderer works out from its own path has to come out the same.
uint32_t PathHash(const char* path)
{
    return CRC32Finish(CRC32Update(CRC32Init(), path, std::strlen(path)));
}

// A renderer on "body" whose two bones are the mesh's name hashes 11 and 22 and no "m_Bones",
// with the module installed; the skeleton knows 11, 22, 33 and the path "body".
class AnimatorBindingTest : public SkinnedMeshRendererTest
{
protected:
    // The installed module is read in the initialiser list, before the body puts the fake one in
    // its place.
    AnimatorBindingTest() : m_Saved(GetAnimationModule())
    {
        m_Animation.nodes = {{11, 3}, {22, 5}, {33, 1}, {PathHash("body"), 2}};
        SetAnimationModule(&m_Animation);
    }
    // m_Animation is gone by the time the base destructor destroys the renderers, so the global
    // must stop pointing at it here.
    ~AnimatorBindingTest() override { SetAnimationModule(m_Saved); }

    // The animator goes on the renderer's parent "rig" or on the renderer's own game object.
    SkinnedMeshRenderer& MakeBoundable(bool animatorOnParent, uint32_t rootHash = 0)
    {
        // The parent is made first, so that destroying newest first reaches the child before it.
        GameObject& rig = MakeGameObject("rig");
        GameObject& body = MakeGameObject("body");
        EXPECT_TRUE(body.GetTransform().SetParent(&rig.GetTransform()));
        m_Animator = AddComponent(animatorOnParent ? rig : body, kAnimatorClassID);
        EXPECT_NE(m_Animator, nullptr);
        Mesh& mesh = MakeShapedQuad();
        SkinnedMeshRenderer& renderer = AddRenderer(body, &mesh);
        AddBones(mesh, renderer);
        // AddBones was needed for its bind poses and weights. Its transforms are taken away again,
        // which leaves the name hashes as the only way to find the bones.
        renderer.SetBones(dynamic_array<PPtr<Transform>>());
        mesh.GetBoneNameHashes().clear();
        // One hash per bind pose and in the same order: 11 stands for bone 0 and 22 for bone 1.
        mesh.GetBoneNameHashes().push_back(11);
        mesh.GetBoneNameHashes().push_back(22);
        mesh.SetRootBoneNameHash(rootHash);
        return renderer;
    }

    SkeletonAnimation m_Animation;
    IAnimation* m_Saved;
    // Belongs to the latest MakeBoundable call; each call overwrites it.
    Component* m_Animator = nullptr;
};
} // namespace

TEST_F(AnimatorBindingTest, BonesBindToTheAnimatorsSkeletonAndSkinWithItsMatrices)
{
    // With the animator on the renderer's own object, a single call binds the bones. With the
    // animator above it, a second call looks up the root node, hence 2 in bindCalls.
    struct Case
    {
        bool animatorOnParent;
        uint32_t rootHash;
        uint16_t rootIndex;
        size_t bindCalls;
    } const cases[] = {
        {false, 33, 0, 1},  // on the renderer's own game object: the root is node 0
        {true, 33, 1, 2},   // above it: the mesh's root-bone hash
        {true, 0, 2, 2},    // above it, no root-bone hash: the hash of the path "body"
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "on parent " << c.animatorOnParent << ", root hash " << c.rootHash);
        // The module serves all cases, so its records are emptied to count this case's calls
        // alone.
        m_Animation.boundAnimators.clear();
        m_Animation.jobs.clear();
        SkinnedMeshRenderer& renderer = MakeBoundable(c.animatorOnParent, c.rootHash);
        SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(renderer.GetBoundAnimator(), m_Animator);
        EXPECT_EQ(renderer.GetSkeletonRootIndex(), c.rootIndex);
        ASSERT_EQ(renderer.GetSkeletonIndices().size(), 2u);
        EXPECT_EQ(renderer.GetSkeletonIndices()[0], 3);
        EXPECT_EQ(renderer.GetSkeletonIndices()[1], 5);
        // Compares with bindCalls copies of the animator, which checks the number of calls and
        // their target together.
        EXPECT_EQ(m_Animation.boundAnimators, std::vector<Component*>(c.bindCalls, m_Animator));
        EXPECT_EQ(info->boneCount, 2);
        ASSERT_EQ(m_Animation.jobs.size(), 1u);
        const SkinMatrixJobData& job = m_Animation.jobs[0];
        EXPECT_EQ(job.animator, m_Animator);
        EXPECT_EQ(job.rootIndex, c.rootIndex);
        EXPECT_EQ(job.count, 2);
        EXPECT_EQ(job.meshData, &renderer.GetCachedMesh()->GetSharedData());
        EXPECT_FALSE(job.worldSpace);
        // The module writes straight into the record's own matrix array, with no copy in between.
        EXPECT_EQ(job.outMatrices, info->skinMatrices);

        // Every vertex follows bone 0, skeleton node 3: moved by 3 in x.
        SkinJob(info);
        std::vector<Vector3f> before(renderer.GetCachedMesh()->GetVertexCount());
        renderer.GetCachedMesh()->GetVertices(before.data());
        const auto* out = reinterpret_cast<const float*>(renderer.GetCPUSkinOutput().data());
        EXPECT_FLOAT_EQ(out[0], before[0].x + 3.0f);

        // A bound renderer is not bound again, unless its mesh has since changed its bind poses.
        m_Animation.boundAnimators.clear();
        FreeSkinMeshInfo(renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput));
        EXPECT_TRUE(m_Animation.boundAnimators.empty());
        const Matrix4x4f three[3] = {Matrix4x4f::Identity(), Matrix4x4f::Identity(), Matrix4x4f::Identity()};
        renderer.GetCachedMesh()->SetBindposes(three, 3);
        // Three bind poses need three hashes to match again. Hash 33 belongs to node 1, which is
        // the new third index, and the bone count of 3 shows that the binding was redone.
        renderer.GetCachedMesh()->GetBoneNameHashes().push_back(33);
        info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->boneCount, 3);
        ASSERT_EQ(renderer.GetSkeletonIndices().size(), 3u);
        EXPECT_EQ(renderer.GetSkeletonIndices()[2], 1);
        FreeSkinMeshInfo(info);
    }
}

TEST_F(AnimatorBindingTest, WhatCannotBindStaysUnboundAndSkinsItsBlendShapes)
{
    // Each case spoils one thing that binding needs. Bone hash 22 and root hash 0 are the values
    // that work.
    struct Case
    {
        const char* name;
        bool module;
        bool animator;
        uint32_t boneHash;
        uint32_t rootHash;
    } const cases[] = {
        {"no module", false, true, 22, 0},
        {"no animator", true, false, 22, 0},
        {"a bone hash the skeleton lacks", true, true, 99, 0},
        {"a root hash the skeleton lacks", true, true, 22, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetAnimationModule(c.module ? &m_Animation : nullptr);
        m_Animation.jobs.clear();
        SkinnedMeshRenderer& renderer = MakeBoundable(true, c.rootHash);
        // The first hash, 11, is still known, so the skeleton look-up gets through one bone before
        // it fails. The renderer must then keep no indices at all, not a partly filled list.
        renderer.GetCachedMesh()->GetBoneNameHashes()[1] = c.boneHash;
        // Destroyed before the first PrepareSkin, so the renderer has never been bound to it.
        if (!c.animator)
            DestroyObjectHighLevel(m_Animator);
        renderer.SetBlendShapeWeight(0, 100.0f);
        SkinMeshInfo* info = renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput);
        ASSERT_NE(info, nullptr);
        // Failing to bind does not mean failing to skin: there is still a record, with no bones
        // but with the active blend shape weight.
        EXPECT_EQ(info->boneCount, 0);
        EXPECT_EQ(info->weightCount, 1);
        EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
        EXPECT_TRUE(renderer.GetSkeletonIndices().empty());
        EXPECT_TRUE(m_Animation.jobs.empty());
        FreeSkinMeshInfo(info);
    }
}

TEST_F(AnimatorBindingTest, AnimatorEventsNewBonesAndANewMeshDropTheBinding)
{
    struct Case
    {
        const char* name;
        uint32_t eventKind;
        bool dropped;
    } const cases[] = {
        {"bindings cleared", kObjectEventAnimatorClearing, true},
        {"animator destroyed", kObjectEventWillDestroy, true},
        {"other events", kObjectEventBecameVisible, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinnedMeshRenderer& renderer = MakeBoundable(true);
        // The number of pool blocks stands in for the number of registered callbacks. It is taken
        // after the objects are made and before the bind, so the renderer's own callback is the
        // only difference.
        const size_t unbound = GetEventPoolBlocksInUse();
        FreeSkinMeshInfo(renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput));
        ASSERT_EQ(renderer.GetBoundAnimator(), m_Animator);
        EXPECT_EQ(GetEventPoolBlocksInUse(), unbound + 1);
        // This only sends the event. The animator itself stays alive even in the "animator
        // destroyed" case, so the case tests the renderer's reaction alone.
        InvokeEvent(*m_Animator, c.eventKind);
        EXPECT_EQ(renderer.GetBoundAnimator() == nullptr, c.dropped);
        EXPECT_EQ(renderer.GetSkeletonIndices().empty(), c.dropped);
        // A dropped binding leaves no callback on the animator.
        EXPECT_EQ(GetEventPoolBlocksInUse(), c.dropped ? unbound : unbound + 1);
    }

    SkinnedMeshRenderer& renderer = MakeBoundable(true);
    FreeSkinMeshInfo(renderer.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput));
    ASSERT_NE(renderer.GetBoundAnimator(), nullptr);
    // The skeleton indices were looked up from the old mesh's name hashes and mean nothing for
    // another mesh, so the binding has to go at once and not at the next skin.
    renderer.SetSharedMesh(&MakeQuad());
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);

    SkinnedMeshRenderer& withBones = MakeBoundable(true);
    FreeSkinMeshInfo(withBones.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput));
    ASSERT_NE(withBones.GetBoundAnimator(), nullptr);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(MakeGameObject().GetTransform().GetInstanceID()));
    // Two entries to match the two bind poses. One transform can serve for both, since nothing is
    // skinned with this list.
    bones.push_back(bones[0]);
    withBones.SetBones(bones);
    EXPECT_EQ(withBones.GetBoundAnimator(), nullptr);
    // A renderer destroyed while bound leaves no callback on the animator.
    SkinnedMeshRenderer& destroyed = MakeBoundable(true);
    const size_t unbound = GetEventPoolBlocksInUse();
    FreeSkinMeshInfo(destroyed.PrepareSkin(kSkinKeepVertexBuffer | kSkinIntoCPUOutput));
    ASSERT_EQ(destroyed.GetBoundAnimator(), m_Animator);
    // Destroys the component alone. Its game object and the animator stay alive, so the event sent
    // below still has a valid sender.
    DestroyObjectHighLevel(&destroyed);
    EXPECT_EQ(GetEventPoolBlocksInUse(), unbound);
    // A callback left behind would now run on a destroyed renderer.
    InvokeEvent(*m_Animator, kObjectEventAnimatorClearing);
}

TEST_F(AnimatorBindingTest, OffscreenBoundsFollowTheAnimatorsWorldMatrices)
{
    SkinnedMeshRenderer& renderer = MakeBoundable(true);
    renderer.SetUpdateWhenOffscreen(true);
    renderer.SetTransformDirty();
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    ASSERT_FALSE(m_Animation.jobs.empty());
    const SkinMatrixJobData& job = m_Animation.jobs.back();
    // For bounds the renderer asks for world matrices and passes no mesh data, while the skinning
    // job passes the mesh's shared data and leaves worldSpace false.
    EXPECT_TRUE(job.worldSpace);
    EXPECT_EQ(job.meshData, nullptr);
    EXPECT_EQ(job.count, 2);
    // Node 3's world matrix moves the quad by (3, 100, 0).
    const AABB& mesh = renderer.GetCachedMesh()->GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, mesh.m_Center.x + 3.0f, 1e-4f);
    EXPECT_NEAR(bounds.m_Center.y, mesh.m_Center.y + 100.0f, 1e-4f);
}

namespace
{
class OnePoseBuffer final : public GPUSkinPoseBuffer
{
public:
    // Far more than the two bones used here, so the capacity does not stand in the way of GPU
    // skinning.
    int32_t GetBoneCapacity() const override { return 64; }
};

// A device that skins on the GPU: it hands out one pose buffer and records the requests.
class GPUSkinningDevice final : public RecordingGfxDevice
{
public:
    // Calls the base class for its bookkeeping, ignores its result and hands out the member. Each
    // renderer on this device therefore shares one pose buffer.
    GfxSkinPoseBuffer* CreateSkinPoseBuffer() override
    {
        RecordingGfxDevice::CreateSkinPoseBuffer();
        return &pose;
    }
    // The pose buffer is a member of the device, so there is nothing to free.
    void DeleteSkinPoseBuffer(GfxSkinPoseBuffer*) override {}
    void SkinOnGPU(const SkinMeshInfo& skin) override
    {
        RecordingGfxDevice::SkinOnGPU(skin);
        // Stores a copy, because the caller may free its record before the test looks at it.
        requests.push_back(skin);
    }
    OnePoseBuffer pose;
    std::vector<SkinMeshInfo> requests;
};

// Switches on the three things these tests give GPU skinning: a device that takes requests, the
// capability flag and the player setting. The destructor destroys the renderers while all of that
// is still in place, and then puts the saved capability and settings back.
class GPUSkinningTest : public SkinnedMeshRendererTest
{
protected:
    GPUSkinningTest()
        : m_SavedSupport(GetGraphicsCaps().supportsGPUSkinning),
          m_SavedSettings(GetGlobalManager(kManagerPlayerSettings))
    {
        SetGfxDevice(&device);
        GetGraphicsCaps().supportsGPUSkinning = true;
        m_Settings = MIREL_NEW(PlayerSettings, kMemBaseObject, kMemBaseObject);
        m_Settings->SetGPUSkinning(true);
        SetGlobalManager(kManagerPlayerSettings, m_Settings);
    }
    ~GPUSkinningTest() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        m_GameObjects.clear();
        // The manager table must stop pointing at the settings before they are deleted on the next
        // line.
        SetGlobalManager(kManagerPlayerSettings, m_SavedSettings);
        MIREL_DELETE(m_Settings, kMemBaseObject);
        GetGraphicsCaps().supportsGPUSkinning = m_SavedSupport;
        SetGfxDevice(nullptr);
    }
    GPUSkinningDevice device;

private:
    bool m_SavedSupport;
    Object* m_SavedSettings;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(GPUSkinningTest, BonesWithoutActiveWeightsAreSkinnedOnTheDevice)
{
    // A weight of 0.00005 counts as inactive, so the mesh still goes to the device. At 50 a blend
    // shape is active and the device must get no request.
    struct Case
    {
        float weight;
        bool onGPU;
    } const cases[] = {{0.0f, true}, {0.00005f, true}, {50.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        device.requests.clear();
        GameObject& gameObject = MakeGameObject();
        Mesh& mesh = MakeShapedQuad();
        SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &mesh);
        AddBones(mesh, renderer);
        // Has to follow AddBones, which sets the quality to 1. The request is expected to carry
        // this 2 as its bones per vertex.
        renderer.SetQuality(2);
        ASSERT_EQ(renderer.GetSkinPoseBuffer(), &device.pose);
        for (uint32_t i = 0; i < 3; ++i)
            renderer.SetBlendShapeWeight(i, i == 1 ? c.weight : 0.0f);
        renderer.BecameVisible();
        UpdateSkinnedMeshes(kSkinPassRender);
        renderer.WaitForSkin();
        // Fatal on purpose, since the checks below read the first request.
        ASSERT_EQ(device.requests.size(), c.onGPU ? 1u : 0u);
        if (c.onGPU)
        {
            const SkinMeshInfo& request = device.requests[0];
            EXPECT_EQ(request.destination, renderer.GetSkinnedVertexBuffer());
            EXPECT_EQ(request.poseBuffer, &device.pose);
            EXPECT_EQ(request.bonesPerVertex, 2);
            EXPECT_EQ(request.vertexCount, int32_t(mesh.GetVertexCount()));
            EXPECT_NE(request.boneBuffer, nullptr);
            // One renderer is on the list and makes one request, which is therefore also the last
            // of the frame.
            EXPECT_TRUE(request.lastThisFrame);
            EXPECT_EQ(device.CallsOf("UpdateSkinPoseBuffer").size(), 1u);
        }
        // The game object lives until the end of the test, so the renderer has to leave the skin
        // list here or the next case would skin it as well.
        renderer.BecameInvisible();
        device.ClearCalls();
    }
}
