/*
 * Draws the sky around a camera, either as a cube with one shader pass per face or as a subdivided
 * sphere with a 3D direction per vertex. RenderSkybox saves the device transforms, sets its own
 * matrices and the lighting constants, picks the shape from the material's active sub-shader, and
 * restores the transforms. The two meshes are built on first use and kept in file-level buffers
 * until ReleaseSkyboxBuffers drops them. The single-face and sphere entry points reuse the same
 * drawing helpers but set neither matrices nor lighting, so their caller has to.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The stored reference's meta flag, also the one the remap transfer visits it with.
constexpr uint32_t kCustomSkyboxMetaFlags = 2048;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Has to name the same channels that SkyDeclaration fills in.
constexpr uint32_t kSkyChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

struct SixSidedVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
// 12 bytes of position, 4 of colour and 8 of uv: SkyDeclaration hard-codes these offsets, so
// padding or a reordered field would break the draw.
static_assert(sizeof(SixSidedVertex) == 24);

// The sphere's direction is its position: the texture coordinate a cube-map sky looks up.
struct SphereVertex
{
    Vector3f position;
    uint32_t color;
    Vector3f direction;
};
// 12 + 4 + 12 bytes, the same layout as the cube's vertex but with a three-float coordinate at
// offset 16.
static_assert(sizeof(SphereVertex) == 28);

// Six faces of two triangles each, with no shared vertices; face f owns the six vertices from f *
// 6 on.
constexpr int32_t kSixSidedVertexCount = 36;

// Shared by every sky drawn, without a lock. A null pointer means the mesh is not built yet, and
// the vertex count is non-zero only while the sphere buffer exists.
GfxBuffer* s_SixSidedBuffer = nullptr;
GfxBuffer* s_SphereBuffer = nullptr;
int32_t s_SphereVertexCount = 0;

// The four corners A, B, C, D of each face, drawn as (A, B, C) and (A, C, D).
constexpr float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Indexed by corner like kFaceCorners: A is the texture's (0, 1) corner and C the opposite (1, 0).
constexpr float kCornerUVs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

void MakeSixSidedVertices(SixSidedVertex (&out)[kSixSidedVertexCount])
{
    // Turns four corners into the two triangles. For face 1 and i = 4, vertex 10 gets corner C,
    // position (-1, -1, -1) with uv (1, 0).
    constexpr int kCornerOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
    {
        for (int i = 0; i < 6; ++i)
        {
            const int corner = kCornerOrder[i];
            SixSidedVertex& v = out[face * 6 + i];
            for (int k = 0; k < 3; ++k)
                v.position[k] = kFaceCorners[face][corner][k];
            v.color = kWhite;
            v.uv[0] = kCornerUVs[corner][0];
            v.uv[1] = kCornerUVs[corner][1];
        }
    }
}

struct Triangle
{
    Vector3f a, b, c;
};

Vector3f MidpointOnSphere(const Vector3f& a, const Vector3f& b)
{
    // The chord's midpoint lies inside the sphere, so it is pushed back out to radius 1: (1, 0, 0)
    // and (0, 1, 0) give (0.5, 0.5, 0), then about (0.707, 0.707, 0). Opposite points would have a
    // zero midpoint, but no edge of the starting octahedron or its subdivisions joins such a pair.
    return Normalize((a + b) * 0.5f);
}

// Cuts triangles that lie near the horizon (no corner above |y| = threshold) into three, along the
// edge whose ends differ least in height, so that the sphere has more rows where sky gradients
// change fastest.
void RefineHorizon(std::vector<Triangle>& triangles, float threshold)
{
    std::vector<Triangle> out;
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        // One corner beyond the threshold is enough to keep the triangle whole; a corner exactly
        // at it still counts as near the horizon.
        if (std::fabs(t.a.y) > threshold || std::fabs(t.b.y) > threshold || std::fabs(t.c.y) > threshold)
        {
            out.push_back(t);
            continue;
        }
        // Each branch below names the flattest edge p-q and the corner opposite it r, keeping the
        // cyclic order r, p, q so that the winding survives. Heights 0.1, 0.1 and 0.3 give
        // differences 0, 0.2 and 0.2, so a-b is the flat edge and r is c.
        const float d01 = std::fabs(t.a.y - t.b.y);
        const float d12 = std::fabs(t.b.y - t.c.y);
        const float d20 = std::fabs(t.c.y - t.a.y);
        // Strict comparisons: a tie of the first two edges takes the third.
        Vector3f r, p, q;
        if (d01 < d12 && d01 < d20)
        {
            r = t.c;
            p = t.a;
            q = t.b;
        }
        else if (d12 < d01 && d12 < d20)
        {
            r = t.a;
            p = t.b;
            q = t.c;
        }
        else
        {
            r = t.b;
            p = t.c;
            q = t.a;
        }
        // Cutting the two edges that meet at r makes the new edge m-w run roughly level, which is
        // what adds a row.
        const Vector3f m = MidpointOnSphere(r, p);
        const Vector3f w = MidpointOnSphere(r, q);
        out.push_back({r, m, w});
        // The quad m, p, q, w splits along its shorter diagonal.
        if (Magnitude(w - p) > Magnitude(m - q))
        {
            out.push_back({m, p, q});
            out.push_back({w, m, q});
        }
        else
        {
            out.push_back({w, m, p});
            out.push_back({w, p, q});
        }
    }
    // The result replaces the input only here, after the loop has finished reading it.
    triangles.swap(out);
}

std::vector<SphereVertex> MakeSphereVertices()
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0);
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    // An octahedron with its corners on the unit sphere. The order of the corners in each triple
    // sets the winding, which all later splitting keeps.
    std::vector<Triangle> triangles = {
        {top, nz, px},    {top, px, pz},    {top, pz, nx},    {top, nx, nz},
        {bottom, px, nz}, {bottom, pz, px}, {bottom, nx, pz}, {bottom, nz, nx},
    };
    // Each level splits a triangle into four through its edge midpoints, so the count goes 8, 32,
    // 128, 512.
    for (int level = 0; level < 3; ++level)
    {
        std::vector<Triangle> out;
        out.reserve(triangles.size() * 4);
        for (const Triangle& t : triangles)
        {
            const Vector3f ab = MidpointOnSphere(t.a, t.b);
            const Vector3f ac = MidpointOnSphere(t.a, t.c);
            const Vector3f bc = MidpointOnSphere(t.b, t.c);
            out.push_back({t.a, ab, ac});
            out.push_back({ab, t.b, bc});
            out.push_back({bc, ac, ab});
            out.push_back({t.c, ac, bc});
        }
        triangles.swap(out);
    }
    // The second pass works on the output of the first, so a triangle close to the horizon can be
    // cut twice, into as many as nine.
    RefineHorizon(triangles, 0.5f);
    RefineHorizon(triangles, 0.25f);

    std::vector<SphereVertex> vertices;
    vertices.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        // Corners are written out per triangle, since the mesh is drawn without indices. The unit
        // position doubles as the lookup direction.
        for (const Vector3f* corner : {&t.a, &t.b, &t.c})
            vertices.push_back({*corner, kWhite, *corner});
    }
    return vertices;
}

// Position, colour and a first texture coordinate of `uvDimension` floats, packed in that order.
VertexDeclaration* SkyDeclaration(GfxDevice& device, uint8_t uvDimension)
{
    VertexChannelsLayout layout = {};
    // Colour starts after three floats (12) and the texture coordinate after the four colour bytes
    // (16). With 2 or 3 coordinate floats a vertex ends at 24 or 28, the sizes of the two vertex
    // structs.
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, uvDimension};
    return device.GetVertexDeclaration(layout);
}

GfxBuffer* MakeBuffer(GfxDevice& device, const void* data, size_t bytes)
{
    GfxBuffer* buffer = device.CreateVertexBuffer();
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, 0, 0, bytes, data, 0);
    return buffer;
}

GfxBuffer* GetSixSidedBuffer(GfxDevice& device)
{
    // If creation fails the pointer stays null, so the next call tries again and DrawTriangles
    // skips the draw meanwhile.
    if (s_SixSidedBuffer == nullptr)
    {
        SixSidedVertex vertices[kSixSidedVertexCount];
        MakeSixSidedVertices(vertices);
        s_SixSidedBuffer = MakeBuffer(device, vertices, sizeof(vertices));
    }
    return s_SixSidedBuffer;
}

GfxBuffer* GetSphereBuffer(GfxDevice& device)
{
    if (s_SphereBuffer == nullptr)
    {
        const std::vector<SphereVertex> vertices = MakeSphereVertices();
        s_SphereBuffer = MakeBuffer(device, vertices.data(), vertices.size() * sizeof(SphereVertex));
        // The count is set together with the buffer, so callers must fetch the buffer before they
        // read s_SphereVertexCount.
        s_SphereVertexCount = s_SphereBuffer != nullptr ? int32_t(vertices.size()) : 0;
    }
    return s_SphereBuffer;
}

void DrawTriangles(GfxDevice& device, GfxBuffer* buffer, int32_t stride, uint8_t uvDimension, int32_t firstVertex,
                   int32_t vertexCount)
{
    // A null buffer is what a failed creation leaves behind; the sky is then left out instead of
    // drawn from nothing.
    if (buffer == nullptr || vertexCount <= 0)
        return;
    const VertexStreamSource stream{buffer, stride};
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = uint32_t(firstVertex);
    range.vertexCount = uint32_t(vertexCount);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, SkyDeclaration(device, uvDimension), kSkyChannels);
}

void DrawSixSided(GfxDevice& device, Mirel::Material& material, Shader& shader, const Corvan::SubShader& subShader)
{
    GfxBuffer* buffer = GetSixSidedBuffer(device);
    for (int32_t face = 0; face < 6; ++face)
    {
        // The face number is also the pass index, so the sub-shader must have at least six passes;
        // RenderSkybox checks this before it calls.
        Corvan::Pass* pass = subShader.GetPass(face);
        if (pass->GetKind() != Corvan::Pass::kNormal)
            continue;
        // A null result means that the pass was not set, and drawing anyway would use whatever
        // state came before it.
        if (material.SetPassWithShader(pass, GetGlobalShaderPassContext(), &shader, face) != nullptr)
            DrawTriangles(device, buffer, sizeof(SixSidedVertex), 2, face * 6, 6);
    }
}

bool DrawsOnSphere(int32_t lightMode)
{
    // Passes with any other light mode are left out, since the sky is drawn once per accepted pass
    // and gets no additional-light passes.
    return lightMode == kShaderLightModeAlways || lightMode == kShaderLightModeVertex ||
           lightMode == kShaderLightModeForwardBase;
}

void DrawSphere(GfxDevice& device, Mirel::Material& material, Shader& shader, const Corvan::SubShader& subShader)
{
    // Fetched before the loop because this call also fills in s_SphereVertexCount.
    GfxBuffer* buffer = GetSphereBuffer(device);
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
    {
        Corvan::Pass* pass = subShader.GetPass(i);
        if (pass->GetKind() != Corvan::Pass::kNormal || !DrawsOnSphere(pass->state.lightMode))
            continue;
        if (material.SetPassWithShader(pass, GetGlobalShaderPassContext(), &shader, i) != nullptr)
            DrawTriangles(device, buffer, sizeof(SphereVertex), 3, 0, s_SphereVertexCount);
    }
    // Native test runs check for leaked device buffers at every step.
    if (IsRunningNativeTests())
        ReleaseSkyboxBuffers();
}

// Every pixel of the sky lands on the far plane: z/w is 0.999999 for any depth, and the near
// plane term keeps the w of points in front of the camera positive.
void ForceFarPlane(Matrix4x4f& projection, float nearPlane)
{
    // With a perspective matrix, a point at view depth d gets w = d and z/w = 0.999999 - 1.999999
    // * near / d. That is -1 at the near plane and approaches 0.999999 with distance: near 0.003
    // and d = 10000 give about 0.9999984, just short of the far plane at 1.
    projection.Get(2, 2) = -0.999999f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * -1.999999f;
}

void SetVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    // A negative index means the device has no built-in vector of that name, and the value is
    // dropped.
    const int32_t index = FindVectorParam(name);
    if (index >= 0)
        device.GetBuiltinParamValues().Vector(index) = {x, y, z, w};
}

} // namespace

// --- The component ---

Mirel::Material* Skybox::GetMaterial() const
{
    // The component stores only an instance id, so the object is looked up on each call. The class
    // check comes before the cast because the id may belong to an object of another kind.
    Object* object = DereferenceInstanceID(m_CustomSkybox.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Mirel::Material::kClassID)
               ? static_cast<Mirel::Material*>(object)
               : nullptr;
}

void Skybox::SetMaterial(Mirel::Material* material)
{
    // Id 0 stands for no material.
    m_CustomSkybox.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
}

template <class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kCustomSkyboxMetaFlags);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Skybox)

// --- Drawing ---

void RenderSkybox(Mirel::Material* material, const Camera& camera)
{
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (material == nullptr || devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    // Saved after the early returns and restored at the single exit below, so each save is paired
    // with a restore and later draws get their own matrices back.
    DeviceTransformState saved;
    DeviceTransformState::Save(saved, device);

    // The camera has no stereo path yet, so every camera takes the ordinary matrices.
    const float nearPlane = camera.GetNearClipPlane() * 0.01f;
    // The mesh is unit-sized, so this becomes its scale: a far plane of 1000 draws the sky at
    // 10000, while a near plane of 0.3 shrinks to 0.003. The large ratio keeps z/w close to its
    // limit.
    const float farPlane = camera.GetFarClipPlane() * 10.0f;
    Matrix4x4f projection;
    if (camera.GetOrthographic())
        projection.SetIdentity();
    else
        camera.GetProjectionWithNear(projection, nearPlane);
    // An orthographic camera starts from the identity, whose bottom-right 1 stays, so w is 1 - z
    // and its sky still gets a perspective divide.
    ForceFarPlane(projection, nearPlane);
    Matrix4x4f world;
    // Centring the mesh on the camera keeps the sky from shifting as the camera moves.
    world.SetTranslate(camera.GetPosition());
    world.Scale(Vector3f(farPlane, farPlane, farPlane));
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(projection);

    // Has to run before any pass is set below, since it changes the built-in vectors and the
    // global keywords those passes are set with.
    SetupSkyboxLighting(device);

    Shader* shader = material->GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (tree != nullptr && tree->GetSubShaderCount() > 0)
    {
        const Corvan::SubShader& subShader = tree->GetActiveSubShader();
        // The cube needs exactly one pass per face. A procedural sky goes to the sphere even if it
        // happens to have six passes.
        if (!tree->GetProceduralSkybox() && subShader.GetPassCount() == 6)
            DrawSixSided(device, *material, *shader, subShader);
        else
            DrawSphere(device, *material, *shader, subShader);
    }
    DeviceTransformState::Restore(saved);
}

void DrawSkyboxCubeFace(Mirel::Material& material, int32_t pass)
{
    GfxDevice* device = GetGfxDevicePtr();
    Shader* shader = material.GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // All conditions are tested before the active sub-shader is fetched, so an unusable material
    // or an out-of-range face simply draws nothing.
    if (device == nullptr || tree == nullptr || tree->GetSubShaderCount() == 0 || pass < 0 || pass >= 6)
        return;
    const Corvan::SubShader& subShader = tree->GetActiveSubShader();
    if (pass >= subShader.GetPassCount() || subShader.GetPass(pass)->GetKind() != Corvan::Pass::kNormal)
        return;
    // Pass 2, for example, draws vertices 12 to 17, the face at x = +1.
    if (material.SetPassWithShader(subShader.GetPass(pass), GetGlobalShaderPassContext(), shader, pass) != nullptr)
        DrawTriangles(*device, GetSixSidedBuffer(*device), sizeof(SixSidedVertex), 2, pass * 6, 6);
}

void DrawSkyboxOverSphere(Mirel::Material& material)
{
    GfxDevice* device = GetGfxDevicePtr();
    Shader* shader = material.GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Goes to the sphere whatever the number of passes; the cube is not considered here.
    if (device != nullptr && tree != nullptr && tree->GetSubShaderCount() > 0)
        DrawSphere(*device, material, *shader, tree->GetActiveSubShader());
}

void SetupSkyboxLighting(GfxDevice& device)
{
    // Each link may be missing, and the first null carries through to sunTransform, which alone
    // decides between the sun and the fallback.
    const RenderSettings* settings = GetRenderSettings();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    const GameObject* sunObject = sun != nullptr ? sun->GetGameObjectPtr() : nullptr;
    const Transform* sunTransform = sunObject != nullptr ? sunObject->GetTransformPtr() : nullptr;
    if (sunTransform != nullptr)
    {
        // Towards the light: the sun shines along its +z.
        const Vector3f toSun = sunTransform->TransformDirection(Vector3f(0, 0, -1));
        // A reflection probe being captured sees the sky without the sun's light.
        static constexpr float kNoColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Only the colour is blacked out during a capture; the direction is still the sun's, so a
        // shader that places a sun disc by it gets the same position.
        const float* color = GetReflectionProbeCaptureCount() != 0 ? kNoColor : sun->GetLightData().vertexLight.color;
        SetVector(device, "_WorldSpaceLightPos0", toSun.x, toSun.y, toSun.z, 0);
        SetVector(device, "_LightColor0", color[0], color[1], color[2], color[3]);
    }
    else
    {
        // The direction an unrotated light would give, with a black colour, so shaders still read
        // a unit vector when there is no sun.
        SetVector(device, "_WorldSpaceLightPos0", 0, 0, -1, 0);
        SetVector(device, "_LightColor0", 0, 0, 0, 0);
    }

    // No vertex lights are passed, and the keyword is switched off afterwards so that the sky's
    // passes do not pick a vertex-lit variant left over from earlier drawing.
    SetVertexLightConstants(0, nullptr, device, GetGlobalShaderPassContext().keywords);
    GetGlobalShaderPassContext().keywords.Disable(kShaderKeywordVertexLightOn);

    // No ambient term of its own: all coefficients zero, which packs to zero vectors but the
    // constant one.
    for (const char* name : {"mirel_SHAr", "mirel_SHAg", "mirel_SHAb", "mirel_SHBr", "mirel_SHBg", "mirel_SHBb"})
        SetVector(device, name, 0, 0, 0, 0);
    SetVector(device, "mirel_SHC", 0, 0, 0, 1);
}

void ReleaseSkyboxBuffers()
{
    // Without a device the buffers went with it; only the pointers are left to forget.
    if (GfxDevice* device = GetGfxDevicePtr())
    {
        if (s_SixSidedBuffer != nullptr)
            device->DeleteBuffer(s_SixSidedBuffer);
        if (s_SphereBuffer != nullptr)
            device->DeleteBuffer(s_SphereBuffer);
    }
    // Cleared in either case, because the getters treat a non-null pointer as a finished mesh; the
    // next sky drawn then rebuilds what it needs.
    s_SixSidedBuffer = nullptr;
    s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}
