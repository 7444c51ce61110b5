/*
 * Renders skies with RenderSkybox on a recording device and reads the results back from the
 * recorded draws: which vertices each pass drew, the bytes in the vertex buffers and the matrices
 * in force. Materials are built in memory from short lists of passes, and the device accepts every
 * program, so each layout can be drawn without compiling anything. Further tests check the
 * built-in light values that SetupSkyboxLighting leaves in the device, and how the Skybox
 * component stores, remaps and resolves its material. The vertex buffers outlive a single render,
 * so the fixture releases them while its device is still installed.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Does nothing when applied. It exists so that a pass has a program object to set up, because the
// tests look at draws and matrices and not at shading.
class RunnableProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// Runs every program, and notes the device matrices each draw was made with.
class SkyDevice : public RecordingGfxDevice
{
public:
    // Ignores the source and reports no failure, which is why the one-byte code in MakePass is
    // enough.
    GpuProgram* CreateGpuProgram(int32_t, const char*, GpuProgramOutput&) override { return new RunnableProgram; }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     uint32_t channels) override
    {
        // Noted at the moment of the draw, because RenderSkybox puts the former matrices back
        // before it returns and a later look would find only those.
        drawProjections.push_back(GetProjectionMatrix());
        drawWorlds.push_back(GetWorldMatrix());
        RecordingGfxDevice::DrawBuffers(indexBuffer, vertexStreams, streamCount, ranges, rangeCount, declaration,
                                        channels);
    }
    // Grows in step with the draws, so entry i belongs to draw i of the same period. ClearCalls is
    // not extended to empty it; the matrix test does so itself.
    std::vector<Matrix4x4f> drawProjections;
    std::vector<Matrix4x4f> drawWorlds;
};

// A pass as a sky shader declares it: a light mode (none: no tag), or a grab pass.
struct SkyPass
{
    // The default values describe a plain pass, so {} in the tables below stands for a drawing
    // pass without a light mode tag.
    const char* lightMode = nullptr;
    bool grab = false;
};

Corvan::Pass* MakePass(const SkyPass& layout)
{
    // A grab pass gets neither tag nor programs, so it counts as one of the shader's passes but
    // has nothing to draw with.
    if (layout.grab)
        return MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kGrab);
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    if (layout.lightMode != nullptr)
        pass->tags[kShaderTagLightMode] = ShaderTagNameToID(layout.lightMode);
    // Comes after the tag, because the mode is worked out from the pass's tags.
    pass->ComputeLightMode();
    std::vector<int32_t> ids;
    const std::vector<uint8_t> code = {'c'};
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
        program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &ids));
        pass->state.AddStageProgram(stage, program);
        // Gives up the creating reference; the pass state holds the program from here on.
        program->Release();
    }
    return pass;
}

std::vector<SkyPass> PlainPasses(int count)
{
    return std::vector<SkyPass>(size_t(count));
}

// A plain value to compare exactly and in one go, where a difference in one component fails the
// check.
struct Vec4
{
    float x, y, z, w;
    bool operator==(const Vec4&) const = default;
};

// Lets gtest print the four numbers when a comparison fails; without it the report would show raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Vec4& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

// 1680 triangles of three vertices each, stored without an index buffer.
constexpr int32_t kSphereVertexCount = 5040;
// Position 12 bytes, colour 4, direction 12.
constexpr int32_t kSphereStride = 28;
// Position 12 bytes, colour 4, texture coordinate 8.
constexpr int32_t kCubeStride = 24;

class SkyboxTest : public testing::Test
{
protected:
    // Takes away whatever render settings are registered, so a sky is lit only by what the test
    // itself sets up.
    void SetUp() override
    {
        SetGfxDevice(&device);
        m_PreviousSettings = GetGlobalManager(kManagerRenderSettings);
        SetGlobalManager(kManagerRenderSettings, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the shared sky buffers belong to this device and are freed while it
        // is installed, and the former settings go back before the loop destroys those made by a
        // test.
        ReleaseSkyboxBuffers();
        SetGlobalManager(kManagerRenderSettings, m_PreviousSettings);
        // Runs front to back, unlike a list that is unwound from its end; MakeSkyMaterial puts its
        // objects in front to suit this.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        for (GameObject* object : m_GameObjects)
            DestroyObjectHighLevel(object);
        SetGfxDevice(nullptr);
    }

    // Builds one sub-shader with the passes in the order given, since the cube pairs passes with
    // faces by their index. The fixture keeps ownership, so the returned reference is good until
    // TearDown.
    Mirel::Material& MakeSkyMaterial(const std::vector<SkyPass>& passes, bool procedural = false)
    {
        auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
        auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
        for (const SkyPass& pass : passes)
            subShader->AddPass(MakePass(pass));
        tree->AddSubShader(subShader);
        // The sub-shader has to be added before this call, which picks the one that will be used.
        tree->SelectActiveSubShader();
        tree->SetProceduralSkybox(procedural);
        auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        shader->SetRuntimeShader(tree);
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
        // The material first: it holds the shader's tree.
        m_Objects.insert(m_Objects.begin(), shader);
        // Placed in front of the shader just inserted. After two calls the list reads: second
        // material, second shader, first material, first shader.
        m_Objects.insert(m_Objects.begin(), material);
        return *material;
    }

    // The camera belongs to its game object, which TearDown destroys; the reference is good until
    // then.
    Camera& MakeCamera(const Vector3f& position)
    {
        GameObject& object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&object);
        object.GetTransform().SetPosition(position);
        return *object.QueryComponent<Camera>();
    }

    // Registers the new settings as the global manager, replacing the empty slot left by SetUp.
    // TearDown takes them out of the table before it destroys them.
    RenderSettings& MakeActiveRenderSettings()
    {
        auto* settings = static_cast<RenderSettings*>(
            ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(settings);
        SetGlobalManager(kManagerRenderSettings, settings);
        return *settings;
    }

    // The bytes the draw's only stream reads.
    const std::vector<uint8_t>& StreamBytes(const RecordingGfxDevice::Draw& draw)
    {
        // Non-fatal checks, since gtest's fatal ones need a function returning void and this one
        // returns a reference.
        EXPECT_EQ(draw.streams.size(), 1u);
        const std::vector<uint8_t>* bytes = device.BufferBytes(draw.streams[0].buffer);
        EXPECT_NE(bytes, nullptr);
        // Static, so that the reference outlives the call. A missing buffer then yields zero
        // bytes, and the caller's check of the size stops the test before anything is read.
        static const std::vector<uint8_t> kNone;
        return bytes != nullptr ? *bytes : kNone;
    }

    // Copies the device's value into a Vec4 to get its exact comparison and its printing.
    Vec4 Builtin(const char* name)
    {
        const int32_t index = FindVectorParam(name);
        EXPECT_GE(index, 0) << name;
        const auto& v = device.GetBuiltinParamValues().vectors[index];
        return {v.x, v.y, v.z, v.w};
    }

    SkyDevice device;
    std::vector<GameObject*> m_GameObjects;

private:
    Object* m_PreviousSettings = nullptr;
    std::vector<Object*> m_Objects;
};

// Copies the bytes, because a position inside a byte vector need not be aligned for a float. There
// is no check of the range; callers compare the buffer's size with an ASSERT before they read.
float ReadFloat(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Used for the packed colour. All four bytes of white are equal, so the machine's byte order does
// not affect the result.
uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

Vector3f ReadVector(const std::vector<uint8_t>& bytes, size_t offset)
{
    return {ReadFloat(bytes, offset), ReadFloat(bytes, offset + 4), ReadFloat(bytes, offset + 8)};
}
} // namespace

// Face i draws with pass i, six vertices from 6i; a grab pass draws no face, and the faces after
// it keep their places.
TEST_F(SkyboxTest, SixPassesDrawTheCubeFaceByFace)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    // The faces are listed in drawing order. Entry i is compared with draw i, while its value
    // gives the pass and so the place in the vertex buffer.
    struct Case
    {
        const char* name;
        std::vector<SkyPass> passes;
        std::vector<uint32_t> faces;
    };
    const Case cases[] = {
        {"six plain passes", PlainPasses(6), {0, 1, 2, 3, 4, 5}},
        {"pass 3 grabs", {{}, {}, {}, {nullptr, true}, {}, {}}, {0, 1, 2, 4, 5}},
        // Light modes do not choose the cube's passes.
        {"any light mode", {{"ShadowCaster"}, {"ForwardAdd"}, {}, {}, {}, {"Deferred"}}, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        // Forgets the draws of the previous case; the vertex buffer itself stays and is shared by
        // all the cases.
        device.ClearCalls();
        RenderSkybox(&MakeSkyMaterial(c.passes), camera);
        // Fatal, because the loop below indexes the draws by the expected faces.
        ASSERT_EQ(device.draws.size(), c.faces.size()) << c.name;
        for (size_t i = 0; i < c.faces.size(); ++i)
        {
            const RecordingGfxDevice::Draw& draw = device.draws[i];
            EXPECT_EQ(draw.indexBuffer, nullptr);
            ASSERT_EQ(draw.ranges.size(), 1u);
            EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
            // With pass 3 grabbing, draw 3 belongs to face 4 and starts at vertex 24. Counting
            // draws in place of passes would give 18.
            EXPECT_EQ(draw.ranges[0].firstVertex, 6 * c.faces[i]) << c.name << " draw " << i;
            EXPECT_EQ(draw.ranges[0].vertexCount, 6u) << c.name;
            EXPECT_EQ(draw.streams[0].stride, kCubeStride);
            // All faces read one buffer and differ only in the range they draw.
            EXPECT_EQ(draw.streams[0].buffer, device.draws[0].streams[0].buffer);
        }
    }
}

// The cube's faces as the sky shaders address them: corners A B C D as (A, B, C) (A, C, D) with
// coordinates A (0, 1), B (1, 1), C (1, 0), D (0, 0); all white.
TEST_F(SkyboxTest, CubeVerticesFollowTheFaceTable)
{
    RenderSkybox(&MakeSkyMaterial(PlainPasses(6)), MakeCamera(Vector3f(0, 0, 0)));
    ASSERT_FALSE(device.draws.empty());
    const std::vector<uint8_t>& bytes = StreamBytes(device.draws[0]);
    // Six faces of six vertices at 24 bytes, 864 in all.
    ASSERT_EQ(bytes.size(), size_t(36 * kCubeStride));
    // The faces in the order +z, -z, +x, -x, +y, -y, each listed from its corner A on. This order
    // is the contract between the passes of a six-sided sky material and the directions they
    // cover.
    const float corners[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
    {
        for (int i = 0; i < 6; ++i)
        {
            // For example face 2, vertex 4: vertex 16 of the buffer, at byte 384. order[4] is 2,
            // so it is corner C of the +x face, (1, -1, -1), with the coordinate (1, 0).
            const size_t at = size_t(face * 6 + i) * kCubeStride;
            const int corner = order[i];
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(ReadFloat(bytes, at + 4 * k), corners[face][corner][k]) << face << " " << i;
            // The colour sits at byte 12, between the position and the coordinate that starts at
            // byte 16.
            EXPECT_EQ(ReadWord(bytes, at + 12), 0xFFFFFFFFu);
            EXPECT_EQ(ReadFloat(bytes, at + 16), uvs[corner][0]) << face << " " << i;
            EXPECT_EQ(ReadFloat(bytes, at + 20), uvs[corner][1]) << face << " " << i;
        }
    }
}

// The procedural flag, or any pass count but six, draws the sphere with every pass whose light
// mode is none, Vertex or ForwardBase; grab passes and other light modes draw nothing.
TEST_F(SkyboxTest, OtherMaterialsDrawTheSphereWithTheirDrawingPasses)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    struct Case
    {
        const char* name;
        std::vector<SkyPass> passes;
        bool procedural;
        size_t draws;
    };
    // The first case would draw six times as a cube too; the vertex count checked below tells the
    // two apart, 5040 against 6. In the last case "Always", "Vertex" and "ForwardBase" draw, three
    // of the seven passes.
    const Case cases[] = {
        {"six passes, procedural", PlainPasses(6), true, 6},
        {"five passes", PlainPasses(5), false, 5},
        {"seven passes", PlainPasses(7), false, 7},
        {"one pass", PlainPasses(1), false, 1},
        {"light modes and a grab pass",
         {{"Always"}, {"ForwardAdd"}, {"ShadowCaster"}, {"Vertex"}, {"ForwardBase"}, {nullptr, true}, {"Deferred"}},
         false,
         3},
    };
    for (const Case& c : cases)
    {
        device.ClearCalls();
        RenderSkybox(&MakeSkyMaterial(c.passes, c.procedural), camera);
        ASSERT_EQ(device.draws.size(), c.draws) << c.name;
        for (const RecordingGfxDevice::Draw& draw : device.draws)
        {
            EXPECT_EQ(draw.indexBuffer, nullptr);
            ASSERT_EQ(draw.ranges.size(), 1u);
            EXPECT_EQ(draw.ranges[0].topology, kPrimitiveTriangles);
            // Every drawing pass covers the whole sphere from vertex 0; the mesh is not divided
            // among the passes as the cube is.
            EXPECT_EQ(draw.ranges[0].firstVertex, 0u);
            EXPECT_EQ(draw.ranges[0].vertexCount, uint32_t(kSphereVertexCount)) << c.name;
            EXPECT_EQ(draw.streams[0].stride, kSphereStride);
        }
    }
    // No material, or a shader without passes, draws nothing.
    device.ClearCalls();
    // A null material must be accepted quietly. The empty shader goes the sphere's way, as zero is
    // not six, and finds no pass to draw with.
    RenderSkybox(nullptr, camera);
    RenderSkybox(&MakeSkyMaterial({}), camera);
    EXPECT_TRUE(device.draws.empty());
}

// Every sphere vertex lies on the unit sphere with its direction equal to its position; the
// triangles all turn the same way and cover the sphere once (their area is close to 4 pi).
TEST_F(SkyboxTest, SphereIsClosedAndOnTheUnitSphere)
{
    RenderSkybox(&MakeSkyMaterial(PlainPasses(1)), MakeCamera(Vector3f(0, 0, 0)));
    ASSERT_EQ(device.draws.size(), 1u);
    const std::vector<uint8_t>& bytes = StreamBytes(device.draws[0]);
    // 5040 vertices of 28 bytes, 141120 in all. The reads below depend on this size.
    ASSERT_EQ(bytes.size(), size_t(kSphereVertexCount * kSphereStride));
    std::vector<Vector3f> positions;
    for (int32_t i = 0; i < kSphereVertexCount; ++i)
    {
        const size_t at = size_t(i) * kSphereStride;
        const Vector3f position = ReadVector(bytes, at);
        EXPECT_NEAR(Magnitude(position), 1.0f, 1e-5f) << i;
        EXPECT_EQ(ReadWord(bytes, at + 12), 0xFFFFFFFFu);
        const Vector3f direction = ReadVector(bytes, at + 16);
        // Exact equality, with no tolerance: the direction has to be the very same three floats as
        // the position.
        EXPECT_TRUE(direction == position) << i;
        positions.push_back(position);
    }
    // Seen from the centre the triangles' solid angles add up to the whole sphere, each turning
    // the octahedron's way: none missing, none twice.
    double solidAngle = 0.0;
    // Each run of three consecutive vertices is one triangle, as there are no indices.
    for (size_t i = 0; i < positions.size(); i += 3)
    {
        const Vector3f& a = positions[i];
        const Vector3f& b = positions[i + 1];
        const Vector3f& c = positions[i + 2];
        // The triple product of the corners. Its sign tells which way the triangle turns as seen
        // from the centre, and its size goes into the solid angle.
        const double triple = Dot(a, Cross(b, c));
        const double denominator = 1.0 + Dot(a, b) + Dot(b, c) + Dot(c, a);
        // For unit vectors the tangent of half the solid angle is the triple product over this
        // denominator. One octant of the sphere has 1 over 1, so the angle is 2 x pi/4 = pi/2, and
        // eight of them make 4 pi. Using atan2 keeps this right when the denominator is zero or
        // negative.
        const double angle = 2.0 * std::atan2(std::fabs(triple), denominator);
        // The sign has to be checked on its own, because the absolute value above hides a triangle
        // that turns the wrong way.
        EXPECT_LT(triple, 0.0) << i / 3;
        solidAngle += angle;
    }
    // An average triangle covers 4 pi / 1680, about 0.0075, well above this tolerance, so one
    // missing or doubled triangle of that size is noticed.
    EXPECT_NEAR(solidAngle, 4.0 * 3.14159265358979, 1e-3);
}

// Both buffers are made on first use and kept; a native test run frees them after each sphere.
TEST_F(SkyboxTest, BuffersAreMadeOnceAndFreedAfterEachSphereInNativeTestRuns)
{
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Mirel::Material& sphere = MakeSkyMaterial(PlainPasses(1));
    Mirel::Material& cube = MakeSkyMaterial(PlainPasses(6));
    // Four renders in two rounds. The second round must find both buffers, so there are two
    // creations and not four.
    for (int i = 0; i < 2; ++i)
    {
        RenderSkybox(&sphere, camera);
        RenderSkybox(&cube, camera);
    }
    EXPECT_EQ(device.CallsOf("CreateVertexBuffer").size(), 2u);
    EXPECT_TRUE(device.CallsOf("DeleteBuffer").empty());

    const char* arguments[] = {"player", "-runNativeTests"};
    // The command line is global state. The plain one is put back straight after the two renders,
    // so that later tests do not run with the switch on.
    SetupCommandLine(2, arguments);
    device.ClearCalls();
    // Starts with both buffers from the loop above still alive, so this sphere creates nothing
    // before the release that follows it.
    RenderSkybox(&sphere, camera);
    RenderSkybox(&sphere, camera);
    const char* plain[] = {"player"};
    SetupCommandLine(1, plain);
    // Both go after the first sphere; the second sphere makes its own again.
    EXPECT_EQ(device.CallsOf("CreateVertexBuffer").size(), 1u);
    // Two deletions after the first sphere, for its own buffer and the cube's, and one after the
    // second, which had only its own.
    EXPECT_EQ(device.CallsOf("DeleteBuffer").size(), 3u);
}

// Drawn with the camera's projection for a hundredth of its near plane, forced to the far plane,
// and the world scaled to ten times the far plane around the camera; the device's matrices come
// back afterwards.
TEST_F(SkyboxTest, SkyMatricesPutTheSkyOnTheFarPlaneAroundTheCamera)
{
    const Vector3f position(1, 2, 3);
    Camera& camera = MakeCamera(position);
    // The camera's near plane is 0.3, so the sky is drawn with one at 0.003.
    const float n = 0.3f * 0.01f;
    // The cotangent of half the field of view, 30 of 60 degrees, about 1.732; it is the vertical
    // scale of a perspective projection.
    const float cot30 = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    Mirel::Material& material = MakeSkyMaterial(PlainPasses(6));
    // A translation that no sky would use, set as both matrices. It serves as the mark by which
    // the checks at the end recognise that the former state came back.
    Matrix4x4f before;
    before.SetTranslate(Vector3f(5, 6, 7));
    device.SetWorldMatrix(before);
    device.SetProjectionMatrix(before);
    for (bool orthographic : {false, true})
    {
        camera.SetOrthographic(orthographic);
        // Emptied for each kind of camera, so that entry 0 is the first face of this render.
        device.drawProjections.clear();
        device.drawWorlds.clear();
        RenderSkybox(&material, camera);
        ASSERT_EQ(device.drawProjections.size(), 6u);
        const Matrix4x4f& p = device.drawProjections[0];
        // Compared bit for bit: this is the float nearest to -0.999999. At a distance d the depth
        // is (0.999999 d - 0.006) / d, so at 10000 it is about 0.9999984, just short of the far
        // plane at 1, and the sky is not clipped.
        EXPECT_EQ(std::bit_cast<uint32_t>(p.Get(2, 2)), 0xBF7FFFEFu) << orthographic;
        // Takes w from the distance; the test expects it for the orthographic camera as well,
        // where a further 1 is added to w through element (3, 3).
        EXPECT_EQ(p.Get(3, 2), -1.0f);
        EXPECT_FLOAT_EQ(p.Get(2, 3), n * -1.999999f);
        if (orthographic)
        {
            EXPECT_EQ(p.Get(0, 0), 1.0f);
            EXPECT_EQ(p.Get(1, 1), 1.0f);
            EXPECT_EQ(p.Get(3, 3), 1.0f);
        }
        else
        {
            // The horizontal scale is the vertical one divided by the aspect of 800 by 600: 1.732
            // / 1.333, about 1.299.
            EXPECT_NEAR(p.Get(0, 0), cot30 / (800.0f / 600.0f), 1e-5f);
            EXPECT_NEAR(p.Get(1, 1), cot30, 1e-5f);
            EXPECT_EQ(p.Get(3, 3), 0.0f);
        }
        const Matrix4x4f& w = device.drawWorlds[0];
        // Ten times a far plane of 1000. A cube corner at 1 thus lies 10000 from the camera along
        // each axis, beyond the far plane, and only the special projection keeps it visible.
        const float scale = 1000.0f * 10.0f;
        EXPECT_EQ(w.Get(0, 0), scale);
        EXPECT_EQ(w.Get(1, 1), scale);
        EXPECT_EQ(w.Get(2, 2), scale);
        // Centred on the camera, so that moving it does not bring the sky any nearer.
        EXPECT_TRUE(w.GetPosition() == position);
        for (int i = 0; i < 16; ++i)
        {
            // Checked after each render: the second one must also start from, and return to, the
            // marked matrices.
            EXPECT_EQ(device.GetWorldMatrix()[i], before[i]) << orthographic << " " << i;
            EXPECT_EQ(device.GetProjectionMatrix()[i], before[i]) << orthographic << " " << i;
        }
    }
}

// The sun's direction and colour as the main light; without one a light from behind with no colour.
// Either way no vertex lights and a flat ambient term: every harmonic zero but the constant one.
TEST_F(SkyboxTest, SkyLightingTakesTheSunAndClearsTheRest)
{
    RenderSettings& settings = MakeActiveRenderSettings();
    GameObject& sunObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
    m_GameObjects.push_back(&sunObject);
    Light& sun = *sunObject.QueryComponent<Light>();
    sun.GetWritableLightData().m_Type = kLightDirectional;
    // A quarter turn about y: the sun shines along +x.
    sunObject.GetTransform().SetRotation(Quaternionf(0, std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    // With the intensity of 2 set below, the expected colour is each component doubled: (1, 0.5,
    // 2, 2), alpha included.
    sun.SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f));
    sun.SetIntensity(2.0f);

    struct Case
    {
        const char* name;
        bool sunEnabled;
        Vec4 position, color;
    };
    // Without a stored sun the main directional light stands in, so without a sun the light is off.
    const Case cases[] = {
        {"no sun", false, {0, 0, -1, 0}, {0, 0, 0, 0}},
        {"sun", true, {-1, 0, 0, 0}, {1, 0.5f, 2, 2}},
    };
    for (const Case& c : cases)
    {
        // Both the light and the stored id are switched. Clearing the id alone would not be
        // enough, since an enabled directional light is used in its place.
        sun.SetEnabled(c.sunEnabled);
        settings.SetSunID(c.sunEnabled ? sun.GetInstanceID() : 0);
        // Fills every vector with 7, so a value that the set-up leaves alone cannot pass for a
        // zero it wrote.
        for (auto& v : device.GetBuiltinParamValues().vectors)
            v = {7, 7, 7, 7};
        // Enabled beforehand, so that the check below proves it was switched off and not merely
        // off already.
        GetGlobalShaderPassContext().keywords.Enable(kShaderKeywordVertexLightOn);
        SetupSkyboxLighting(device);
        EXPECT_FALSE(GetGlobalShaderPassContext().keywords.IsEnabled(kShaderKeywordVertexLightOn)) << c.name;
        const Vec4 position = Builtin("_WorldSpaceLightPos0");
        // The stored vector points towards the light, opposite to the way it shines: a sun shining
        // along +x gives (-1, 0, 0). The tolerance covers the rounding of the rotation, while w
        // must be exactly 0, the mark of a directional light.
        EXPECT_NEAR(position.x, c.position.x, 1e-6f) << c.name;
        EXPECT_NEAR(position.y, c.position.y, 1e-6f) << c.name;
        EXPECT_NEAR(position.z, c.position.z, 1e-6f) << c.name;
        EXPECT_EQ(position.w, 0.0f) << c.name;
        EXPECT_EQ(Builtin("_LightColor0"), c.color) << c.name;
        for (const char* name : {"mirel_SHAr", "mirel_SHAg", "mirel_SHAb", "mirel_SHBr", "mirel_SHBg", "mirel_SHBb"})
            EXPECT_EQ(Builtin(name), (Vec4{0, 0, 0, 0})) << c.name << " " << name;
        // The one harmonic that is not all zero; its 1 is in the last component.
        EXPECT_EQ(Builtin("mirel_SHC"), (Vec4{0, 0, 0, 1})) << c.name;
        for (int i = 0; i < 8; ++i)
        {
            const std::string index = std::to_string(i);
            // The joined name is a temporary string that lives to the end of the full expression,
            // so its c_str() is valid for the lookup. Unused slots have no colour and a position
            // of (0, 0, 1, 0), not zero.
            EXPECT_EQ(Builtin(("mirel_LightColor" + index).c_str()), (Vec4{0, 0, 0, 0})) << c.name << " " << i;
            EXPECT_EQ(Builtin(("mirel_LightPosition" + index).c_str()), (Vec4{0, 0, 1, 0})) << c.name << " " << i;
        }
        EXPECT_EQ(Builtin("mirel_VertexLightParams"), (Vec4{0, 0, 1, 0})) << c.name;
    }
}

TEST_F(SkyboxTest, StoredFormIsTheBehaviourAndTheMaterialReference)
{
    GameObject& object = CreateGameObject("Sky", "Transform", "Skybox", nullptr);
    m_GameObjects.push_back(&object);
    Skybox& skybox = *object.QueryComponent<Skybox>();
    // The type tree describes what is stored, field by field, so a field added, dropped or moved
    // shows up in the walk below.
    const TypeTree tree = ObjectTransferTesting::BuildTree(skybox, sizeof(Skybox));
    EXPECT_STREQ(tree.Root().GetType(), "Skybox");
    const char* names[] = {"m_GameObject", "m_Enabled", "m_CustomSkybox"};
    TypeTreeIterator node = tree.Root().FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(node.IsNull()) << name;
        EXPECT_STREQ(node.GetName(), name);
        node = node.NextSibling();
    }
    // After the three names nothing may follow.
    EXPECT_TRUE(node.IsNull());
    const TypeTreeIterator custom = tree.FindByPath(tree.Root(), "m_CustomSkybox");
    ASSERT_FALSE(custom.IsNull());
    EXPECT_STREQ(custom.GetType(), "PPtr<Material>");
    // The two alignment flags are masked out, because they depend on the layout and not on the
    // field. What is left must be exactly 2048, the same flag the remap below is expected to
    // report.
    EXPECT_EQ(custom.GetNode().m_MetaFlag & ~uint32_t(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), 2048u);

    Mirel::Material& material = MakeSkyMaterial(PlainPasses(6));
    skybox.SetMaterial(&material);
    for (bool converting : {false, true})
    {
        // A new component for each way of reading, so the second cannot pass on what the first
        // left behind.
        GameObject& other = CreateGameObject("Read", "Transform", "Skybox", nullptr);
        m_GameObjects.push_back(&other);
        Skybox& target = *other.QueryComponent<Skybox>();
        ObjectTransferTesting::Read(target, skybox, sizeof(Skybox), converting);
        EXPECT_EQ(target.GetMaterial(), &material) << converting;
    }

    // The remap visits the reference with the stored flag and writes back what it is given.
    RecordingIDFunctor moving([](InstanceID id) { return id == 0 ? 0 : id + 2; });
    // Ids are moved by 2 and a null reference stays 0. The functor notes each id as it was before
    // the change, so the last visit still shows the material's own id.
    InstanceIdRemapTransfer move(moving, true);
    skybox.TransferRemapPPtr(move);
    ASSERT_FALSE(moving.visits.empty());
    EXPECT_EQ(moving.visits.back(), (std::pair<InstanceID, uint32_t>{material.GetInstanceID(), 2048u}));
}

// The reference answers only while it names a material.
TEST_F(SkyboxTest, MaterialIsNullUnlessTheReferenceNamesOne)
{
    GameObject& object = CreateGameObject("Sky", "Transform", "Skybox", nullptr);
    m_GameObjects.push_back(&object);
    Skybox& skybox = *object.QueryComponent<Skybox>();
    // A new component starts with an empty reference, which must give null.
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
    Mirel::Material& material = MakeSkyMaterial(PlainPasses(6));
    skybox.SetMaterial(&material);
    EXPECT_EQ(skybox.GetMaterial(), &material);
    skybox.SetMaterial(nullptr);
    EXPECT_EQ(skybox.GetMaterial(), nullptr);

    // An object of another class under the stored id (as a load may remap it): no material.
    skybox.SetMaterial(&material);
    // A live object, so the id does resolve and the class alone decides the answer.
    Object* texture = ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    const InstanceID textureID = texture->GetInstanceID();
    // Remapping is how the test gets a texture's id into the field, as SetMaterial takes only
    // materials. Null stays null here too.
    RecordingIDFunctor toTexture([textureID](InstanceID id) { return id == 0 ? 0 : textureID; });
    InstanceIdRemapTransfer remap(toTexture, true);
    skybox.TransferRemapPPtr(remap);
    EXPECT_EQ(skybox.GetMaterial(), nullptr);
    // Destroyed by hand, since it was not added to m_Objects.
    DestroySingleObject(texture);
}
