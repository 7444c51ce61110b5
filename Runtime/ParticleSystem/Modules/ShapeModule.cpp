/*
 * Places newly born particles on or in a shape and points their velocities along it. Start draws a
 * local point and direction for each particle, from a formula or from a mesh triangle, and
 * ApplyToParticle carries both through the emission matrix into the store. It builds on the
 * position, speed and colour that the initial module has already written, so it must run after
 * that module. Mesh shapes work in two stages: ResolveMeshSource follows the mesh and lists its
 * triangles, while AcquireMeshData and ReleaseMeshData bracket the births that read its vertices.
 * The random draws come from one generator in a fixed order, so a fixed seed repeats the same
 * placement only while that order is kept.
 */
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ParticleSystem/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleStore.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kTwoPi = 6.28318530717958647692f;

// Maps a draw to radians, running backwards: r = 0.25 gives three quarters of a turn.
float Angle(float r)
{
    return kTwoPi * (1.0f - r);
}

// 1 - 2r, computed so that r = 0.5 gives exactly 0.
float Centred(float r)
{
    return (1.0f - r) - r;
}

// Vectors too short to carry a direction become zero instead of being divided by almost nothing. A
// NaN length fails the comparison and gives zero as well. A particle whose direction ends up zero
// gets no velocity from the shape.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : Vector3f(0, 0, 0);
}

// A point of the unit disc, uniform over its area.
void DiscPoint(float ra, float rb, float& x, float& y)
{
    const float phi = Angle(ra);
    // The square root evens out the area: rb = 0.75 gives rho = 0.5, and the inner half of the
    // radius holds just a quarter of the disc.
    const float rho = std::sqrt(1.0f - rb);
    x = rho * std::cos(phi);
    y = rho * std::sin(phi);
}

// A point on the unit sphere, uniform over its surface because equal slices of z cover equal
// areas. The max keeps rounding from putting a negative number under the square root.
Vector3f SpherePoint(float rz, float rphi)
{
    const float z = Centred(rz);
    const float phi = Angle(rphi);
    const float ring = std::sqrt(std::max(1.0f - z * z, 0.0f));
    return Vector3f(ring * std::cos(phi), ring * std::sin(phi), z);
}

// Looks an object up by its ID and checks the class before the cast, so a stale ID or an object of
// another class gives null. classID must be the class ID of T, since the cast relies on that
// check.
template <class T>
T* Resolve(InstanceID id, ClassID classID)
{
    Object* object = DereferenceInstanceID(id);
    return object != nullptr && IsDerivedFrom(*object, classID) ? static_cast<T*>(object) : nullptr;
}

bool IsMeshType(int32_t type)
{
    return type == ShapeModule::kMesh || type == ShapeModule::kMeshRenderer || type == ShapeModule::kSkinnedMeshRenderer;
}

// The sub-mesh's colour from the renderer's material: "_Color", else "_TintColor", else white.
ColorRGBA32 MaterialColor(Renderer* renderer, uint32_t subMesh)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    // A mesh can have more sub-meshes than the renderer has materials; the surplus ones count as
    // white. The widening to 64 bits keeps an unsigned index from being compared with a signed
    // count.
    if (renderer == nullptr || int64_t(subMesh) >= renderer->GetMaterialCount())
        return white;
    Mirel::Material* material =
        Resolve<Mirel::Material>(renderer->GetMaterial(int32_t(subMesh)).GetInstanceID(), Mirel::Material::kClassID);
    if (material == nullptr)
        return white;
    static FastPropertyName color("_Color");
    static FastPropertyName tint("_TintColor");
    for (const FastPropertyName* name : {&color, &tint})
        if (material->HasProperty(name->index))
        {
            const ColorRGBAf c = material->GetColor(name->index);
            return ColorRGBAfToColorRGBA32(c.r, c.g, c.b, c.a);
        }
    return white;
}

// One channel of the held vertex data: the first element and the stride, or none (stride 0).
struct Channel
{
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
};

// Finds a channel that ReadVector can copy as plain floats. Any other format, or too few
// components, counts as absent, because ReadVector copies three floats without looking at the
// format again.
Channel FloatChannel(const VertexData& vertices, int channel, int minimumDimension)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!vertices.HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension < minimumDimension)
        return {};
    return {vertices.GetChannelPointer(channel), vertices.GetChannelStride(channel)};
}

Channel ColorChannel(const VertexData& vertices)
{
    const ChannelInfo& info = vertices.GetChannel(kShaderChannelColor);
    if (!vertices.HasChannel(kShaderChannelColor) || info.format != kChannelFormatColor || info.dimension != 4)
        return {};
    return {vertices.GetChannelPointer(kShaderChannelColor), vertices.GetChannelStride(kShaderChannelColor)};
}

// Reads vertex k, or zero when the channel is absent. The index is not checked here, so callers
// compare it with the vertex count first. Copying bytes avoids any demand on the alignment of
// interleaved data, and the offset is computed in size_t so that it cannot wrap at 32 bits.
Vector3f ReadVector(const Channel& channel, uint32_t k)
{
    if (channel.data == nullptr)
        return Vector3f(0, 0, 0);
    Vector3f v;
    std::memcpy(&v, channel.data + size_t(channel.stride) * k, sizeof(v));
    return v;
}

// Absent colours read as white; the index rule of ReadVector applies here too.
ColorRGBA32 ReadColor(const Channel& channel, uint32_t k)
{
    if (channel.data == nullptr)
        return ColorRGBA32(255, 255, 255, 255);
    ColorRGBA32 c;
    std::memcpy(&c, channel.data + size_t(channel.stride) * k, sizeof(c));
    return c;
}

// The vertex's skin matrix: the weighted sum of its bones' matrices, or its one bone's. False for
// a vertex or bone the pose does not cover.
bool SkinMatrix(const SkinMeshInfo& skin, uint32_t k, Matrix4x4f& out)
{
    if (skin.influences == nullptr || int64_t(k) >= skin.vertexCount)
        return false;
    auto bone = [&](int32_t index) -> const Matrix4x4f* {
        return index >= 0 && index < skin.boneCount ? &skin.skinMatrices[index] : nullptr;
    };
    // The influence array's layout depends on the bone count: with one bone it is a plain list of
    // bone indices without weights, with two or four it holds weight and index records.
    if (skin.bonesPerVertex == 1)
    {
        const Matrix4x4f* m = bone(static_cast<const int32_t*>(skin.influences)[k]);
        if (m == nullptr)
            return false;
        out = *m;
        return true;
    }
    const float* weights;
    const int32_t* indices;
    int count;
    if (skin.bonesPerVertex == 2)
    {
        const BoneInfluenceTwo& b = static_cast<const BoneInfluenceTwo*>(skin.influences)[k];
        weights = b.weight;
        indices = b.boneIndex;
        count = 2;
    }
    else if (skin.bonesPerVertex == 4)
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(skin.influences)[k];
        weights = b.weight;
        indices = b.boneIndex;
        count = 4;
    }
    else
        return false;
    out.SetZero();
    // One uncovered bone fails the whole vertex, even at weight zero, and leaves a partial sum in
    // out. The caller may use the matrix only when the result is true.
    for (int j = 0; j < count; ++j)
    {
        const Matrix4x4f* m = bone(indices[j]);
        if (m == nullptr)
            return false;
        for (int e = 0; e < 16; ++e)
            out.m_Data[e] += weights[j] * m->m_Data[e];
    }
    return true;
}
} // namespace

// Gives back mesh data that is still held if the module goes away between acquiring and releasing
// it.
ShapeModule::~ShapeModule()
{
    ReleaseMeshData();
}

// ---- settings ---------------------------------------------------------------------------------

void ShapeModule::CheckConsistency()
{
    type = std::clamp(type, int32_t(kSphere), int32_t(kSkinnedMeshRenderer));
    placementMode = std::clamp(placementMode, int32_t(kVertex), int32_t(kTriangle));
    // NaN fails the comparisons and becomes the low end, as with the negatives.
    angle = angle >= 0.0f ? std::min(angle, 90.0f) : 0.0f;
    // The negated test also catches NaN. The radius keeps a minimum above zero, unlike the lengths
    // below, which may be exactly zero.
    if (!(radius > 0.01f))
        radius = 0.01f;
    for (float* size : {&length, &boxX, &boxY, &boxZ})
        if (!(*size > 0.0f))
            *size = 0.0f;
    arc = arc >= 0.0f ? std::min(arc, 360.0f) : 0.0f;
    if (m_ResolvedMesh != nullptr)
        m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, int32_t(m_ResolvedMesh->GetSubMeshCount()) - 1);
}

// Owner and mesh user are set before the mesh is resolved, because resolving links that user to
// the mesh. The old link is dropped first, as the loaded settings may name another mesh.
void ShapeModule::InitializeAfterLoad(ParticleSystem& system, const ParticleSystemMainParameters& main)
{
    DetachFromMesh();
    m_Owner = &system;
    m_MeshUser.owner = &system;
    ResolveMeshSource();
    ResetSeed(main);
}

void ShapeModule::ResetSeed(const ParticleSystemMainParameters& main)
{
    // A seed other than 0 makes the placement repeatable; 0 asks for a new seed each time.
    generator.Seed(main.randomSeed != 0 ? main.randomSeed : GetNextRandomSeed());
}

// Copies the settings and the finished triangle list, so nothing has to be rebuilt. The generator,
// the owner, the held mesh data and the skin pose are not taken over: this module keeps its own.
void ShapeModule::CopyFrom(const ShapeModule& other)
{
    enabled = other.enabled;
    type = other.type;
    radius = other.radius;
    angle = other.angle;
    length = other.length;
    boxX = other.boxX;
    boxY = other.boxY;
    boxZ = other.boxZ;
    arc = other.arc;
    placementMode = other.placementMode;
    m_Mesh = other.m_Mesh;
    m_MeshRenderer = other.m_MeshRenderer;
    m_SkinnedMeshRenderer = other.m_SkinnedMeshRenderer;
    m_MeshMaterialIndex = other.m_MeshMaterialIndex;
    m_MeshNormalOffset = other.m_MeshNormalOffset;
    randomDirection = other.randomDirection;
    m_UseMeshMaterialIndex = other.m_UseMeshMaterialIndex;
    m_UseMeshColors = other.m_UseMeshColors;
    m_MeshCenter = other.m_MeshCenter;
    m_MeshExtent = other.m_MeshExtent;
    m_TotalArea = other.m_TotalArea;
    m_Triangles.assign(other.m_Triangles.begin(), other.m_Triangles.end());
    // A mesh held here is followed, so that its destruction reaches this module too.
    DetachFromMesh();
    m_ResolvedMesh = other.m_ResolvedMesh;
    // If the other module holds no mesh, the detach above is what ends the link to the mesh
    // followed until now.
    if (m_ResolvedMesh != nullptr)
        LinkToMesh(*m_ResolvedMesh);
}

// ---- simple shapes ----------------------------------------------------------------------------

void ShapeModule::Start(const ParticleSystemMainParameters&, const ParticleSystemPlayState& playState,
                        ParticleStore& store, const Matrix4x4f& emission, size_t first, bool axisFlag)
{
    if (IsMeshType(type))
    {
        StartFromMesh(playState, store, emission, first, axisFlag);
        return;
    }
    if (type < kSphere || type > kSkinnedMeshRenderer)
        return; // not a shape: the particles stay on the emitter
    const float a = angle / 360.0f * kTwoPi;
    const float sinA = std::sin(a);
    const float cosA = std::cos(a);
    const float arcRadians = arc / 360.0f * kTwoPi;
    const Vector3f scale = playState.shapeScale;
    // Cones and cone shells pick their random direction inside the opening angle, in their own
    // cases below. The other shapes, cone volumes included, leave it to ApplyToParticle, which
    // takes any direction of the sphere.
    const bool generic = randomDirection && type != kCone && type != kConeShell;
    const size_t end = store.GetParticleCount();
    for (size_t i = first; i < end; ++i)
    {
        Vector3f p(0, 0, 0);
        Vector3f v(0, 0, 0);
        switch (type)
        {
        case kSphere:
        case kHemisphere:
        {
            // Draws go into named locals because C++ does not fix the order in which function
            // arguments are evaluated. Written directly as arguments, the same seed could give
            // different particles on different compilers.
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            // The cube root spreads particles evenly over the volume: a draw of 0.125 gives rho =
            // 0.5, and half the radius encloses an eighth of the ball.
            const float rho = std::pow(generator.NextFloat(), 1.0f / 3.0f);
            p = SpherePoint(r1, r2) * (radius * rho);
            // Folding the lower half upwards keeps the spread even and costs no further draws.
            if (type == kHemisphere)
                p.z = std::fabs(p.z);
            // The direction is outward from the centre. Its length does not matter, as
            // ApplyToParticle normalises it.
            v = p;
            break;
        }
        case kSphereShell:
        case kHemisphereShell:
        {
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            p = SpherePoint(r1, r2) * radius;
            if (type == kHemisphereShell)
                p.z = std::fabs(p.z);
            v = p;
            break;
        }
        case kCone:
        {
            float dx, dy;
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            DiscPoint(r1, r2, dx, dy);
            p = Vector3f(radius * dx, radius * dy, 0);
            // Without a random direction the tilt grows with the distance from the axis, so the
            // centre fires straight ahead and the rim at the full angle. At 30 degrees a rim
            // particle gets (0.5, 0, 0.866), while one at half the radius gets (0.25, 0, 0.866),
            // about 16 degrees.
            float ex = dx, ey = dy;
            if (randomDirection)
            {
                const float r3 = generator.NextFloat();
                const float r4 = generator.NextFloat();
                DiscPoint(r3, r4, ex, ey);
            }
            v = Vector3f(sinA * ex, sinA * ey, cosA);
            break;
        }
        case kBox:
        {
            const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            const float r3 = generator.NextFloat();
            // Each axis runs from +half to -half: with boxX = 2 a draw of 0.25 gives 0.75 - 0.25 =
            // 0.5.
            p = Vector3f(hx * (1.0f - r1) - hx * r1, hy * (1.0f - r2) - hy * r2, hz * (1.0f - r3) - hz * r3);
            v = Vector3f(0, 0, 1);
            break;
        }
        case kConeShell:
        {
            const float phi = Angle(generator.NextFloat());
            const Vector3f u = NormalizedOrZero(Vector3f(std::cos(phi), std::sin(phi), 0));
            p = Vector3f(radius * u.x, radius * u.y, 0);
            float ex = u.x, ey = u.y;
            // The position stays on the rim, but the direction comes from the whole disc, so
            // particles may also head inwards across the axis.
            if (randomDirection)
            {
                const float r2 = generator.NextFloat();
                const float r3 = generator.NextFloat();
                DiscPoint(r2, r3, ex, ey);
            }
            v = Vector3f(sinA * ex, sinA * ey, cosA);
            break;
        }
        case kConeVolume:
        {
            float dx, dy;
            const float r1 = generator.NextFloat();
            const float r2 = generator.NextFloat();
            DiscPoint(r1, r2, dx, dy);
            v = Vector3f(sinA * dx, sinA * dy, cosA);
            const float r3 = generator.NextFloat();
            // The base point is moved along its own direction, so length is measured along the
            // particle's path and not along Z. With length 5 a draw of 0.5 moves it 2.5 units.
            p = Vector3f(radius * dx, radius * dy, 0) + NormalizedOrZero(v) * (length * r3);
            break;
        }
        case kConeVolumeShell:
        {
            const float phi = Angle(generator.NextFloat());
            const Vector3f u = NormalizedOrZero(Vector3f(std::cos(phi), std::sin(phi), 0));
            v = Vector3f(sinA * u.x, sinA * u.y, cosA);
            const float r2 = generator.NextFloat();
            p = Vector3f(radius * u.x, radius * u.y, 0) + NormalizedOrZero(v) * (length * r2);
            break;
        }
        case kCircle:
        {
            // The arc starts at the X axis and turns towards Y; an arc of 90 fills just the first
            // quarter.
            const float theta = arcRadians * (1.0f - generator.NextFloat());
            const float r2 = generator.NextFloat();
            // Spread linearly over the radius, not by area: circles crowd towards their centre.
            const float rho = 0.00001f * r2 + radius * (1.0f - r2);
            // With a radius of 1 half of the draws land within about 0.5 of the centre, which is a
            // quarter of the area.
            p = Vector3f(rho * std::cos(theta), rho * std::sin(theta), 0);
            v = p;
            break;
        }
        case kCircleEdge:
        {
            const float theta = arcRadians * (1.0f - generator.NextFloat());
            p = Vector3f(radius * std::cos(theta), radius * std::sin(theta), 0);
            v = p;
            break;
        }
        case kSingleSidedEdge:
            p = Vector3f(radius * Centred(generator.NextFloat()), 0, 0);
            v = Vector3f(0, 1, 0);
            break;
        default:
            break;
        }
        ApplyToParticle(emission, scale, store, i, p, v, generator, generic, axisFlag);
    }
}

// Moves particle i from the emitter to shape point p and turns its velocity along v. Position and
// velocity must already hold the start values, since the offset is added to the one and the speed
// is read from the other. Both callers draw their placement values first, so the two direction
// draws come last for each particle.
void ShapeModule::ApplyToParticle(const Matrix4x4f& emission, const Vector3f& shapeScale, ParticleStore& store,
                                  size_t i, Vector3f p, Vector3f v, XorshiftRandom& random, bool randomizeDirection,
                                  bool axisFlag)
{
    if (randomizeDirection)
    {
        const float ra = random.NextFloat();
        const float rb = random.NextFloat();
        v = SpherePoint(ra, rb);
    }
    v = NormalizedOrZero(v);
    // The shape's scale stretches positions only; directions are left as they were drawn.
    p = Vector3f(p.x * shapeScale.x, p.y * shapeScale.y, p.z * shapeScale.z);
    const Vector3f translation = emission.GetPosition();
    const Vector3f moved = emission.MultiplyPoint3(p);
    // The stored position already contains the emitter's translation, so only the difference is
    // added. With a translation of (10, 0, 0), no rotation and p = (1, 0, 0), moved is 11, the
    // offset 1 and the particle ends at 11, not 21.
    const Vector3f offset(moved.x - translation.x, moved.y - translation.y, moved.z - translation.z);
    store.position[i] += offset;
    const float speed = Magnitude(store.velocity[i]);
    store.velocity[i] = emission.MultiplyVector3(v * speed);
    if (store.usesAxisOfRotation && axisFlag)
    {
        auto squared = [](const Vector3f& a) { return double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z; };
        // This is the Z axis crossed with the direction, perpendicular to both. It shrinks to
        // nothing as the direction nears Z, so below a length of 0.1, about 6 degrees from Z for a
        // unit direction, the offset from the emitter takes over, and the Y axis if that is too
        // short as well. The final division thus never meets a zero length.
        Vector3f axis(-v.y, v.x, 0);
        if (!(squared(axis) > 0.01))
            axis = Vector3f(-offset.y, offset.x, 0);
        if (!(squared(axis) > 0.01))
            axis = Vector3f(0, 1, 0);
        store.axisOfRotation[i] = axis / Magnitude(axis);
    }
}

// Encloses the shape's scaled box and the paths leaving it. First the case gives the birth region,
// then dmin and dmax bound the direction on each axis, and the loop at the end combines them with
// the two travel distances. A new shape needs an entry in both parts, or it counts as a point that
// emits in all directions.
void ShapeModule::CalculateBounds(Vector3f& boxMin, Vector3f& boxMax, const Vector3f& scale, float travel0,
                                  float travel1) const
{
    const float R = radius;
    const float sinA = std::sin(angle / 360.0f * kTwoPi);
    const float cosA = std::cos(angle / 360.0f * kTwoPi);
    Vector3f shapeMin(0, 0, 0), shapeMax(0, 0, 0);
    switch (type)
    {
    case kSphere:
    case kSphereShell:
        shapeMin = Vector3f(-R, -R, -R);
        shapeMax = Vector3f(R, R, R);
        break;
    case kHemisphere:
    case kHemisphereShell:
        shapeMin = Vector3f(-R, -R, 0);
        shapeMax = Vector3f(R, R, R);
        break;
    case kCone:
    case kConeShell:
        shapeMin = Vector3f(-R, -R, 0);
        shapeMax = Vector3f(R, R, 0);
        break;
    case kBox:
        shapeMin = Vector3f(-boxX, -boxY, -boxZ) * 0.5f;
        shapeMax = Vector3f(boxX, boxY, boxZ) * 0.5f;
        break;
    case kConeVolume:
    case kConeVolumeShell:
    {
        // The far end widens by the slanted length: radius 1, length 5 and an angle of 30 degrees
        // give a half width of 3.5 and a height of about 4.33.
        const float l = R + length * sinA;
        shapeMin = Vector3f(-l, -l, 0);
        shapeMax = Vector3f(l, l, length * cosA);
        break;
    }
    case kCircle:
    case kCircleEdge:
        // Flat shapes get a little thickness so that their box is not empty along the missing
        // axes.
        shapeMin = Vector3f(-R, -R, -0.1f);
        shapeMax = Vector3f(R, R, 0.1f);
        break;
    case kSingleSidedEdge:
        shapeMin = Vector3f(-R, -0.1f, -0.1f);
        shapeMax = Vector3f(R, 0.1f, 0.1f);
        break;
    case kMesh:
    case kMeshRenderer:
    case kSkinnedMeshRenderer:
        shapeMin = m_MeshCenter - m_MeshExtent;
        shapeMax = m_MeshCenter + m_MeshExtent;
        break;
    default:
        break;
    }
    const Vector3f smin(shapeMin.x * scale.x, shapeMin.y * scale.y, shapeMin.z * scale.z);
    const Vector3f smax(shapeMax.x * scale.x, shapeMax.y * scale.y, shapeMax.z * scale.z);
    Vector3f dmin(-1, -1, -1), dmax(1, 1, 1);
    const bool cone = type == kCone || type == kConeShell;
    if (randomDirection)
    {
        if (cone)
        {
            dmin = Vector3f(-sinA, -sinA, 0);
            dmax = Vector3f(sinA, sinA, 1);
        }
        else
        {
            // When any direction can occur, travelling backwards covers the same space as
            // travelling forwards, so the sign is dropped.
            travel0 = std::fabs(travel0);
            travel1 = std::fabs(travel1);
        }
    }
    else if (type == kHemisphere || type == kHemisphereShell)
        dmin = Vector3f(-1, -1, 0);
    else if (cone || type == kConeVolume || type == kConeVolumeShell)
    {
        dmin = Vector3f(-sinA, -sinA, 0);
        dmax = Vector3f(sinA, sinA, 1);
    }
    else if (type == kBox)
    {
        dmin = Vector3f(0, 0, 0);
        dmax = Vector3f(0, 0, 1);
    }
    else if (type == kSingleSidedEdge)
    {
        dmin = Vector3f(0, 0, 0);
        dmax = Vector3f(0, 1, 0);
    }
    for (int k = 0; k < 3; ++k)
    {
        // Each side takes the furthest of the resting shape, the shape moved by travel1 and the
        // centre moved by travel0. For a sphere of radius 1 with scale 1, travel0 = 0 and travel1
        // = 5 this gives -6 to 6.
        boxMin[k] = std::min({smin[k] + dmin[k] * travel1, smin[k], dmax[k] * travel0, dmin[k] * travel0});
        boxMax[k] = std::max({smax[k] + dmax[k] * travel1, smax[k], dmax[k] * travel0, dmin[k] * travel0});
    }
}

// ---- mesh sources -----------------------------------------------------------------------------

Renderer* ShapeModule::ResolveRenderer() const
{
    // The renderer is looked up at each call and never kept, so one that has been destroyed shows
    // up as null.
    if (type == kMeshRenderer)
        return Resolve<MeshRenderer>(m_MeshRenderer.GetInstanceID(), MeshRenderer::kClassID);
    if (type == kSkinnedMeshRenderer)
        return Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.GetInstanceID(), SkinnedMeshRenderer::kClassID);
    return nullptr;
}

// Makes the module's single mesh user follow this mesh, leaving the one it followed before.
void ShapeModule::LinkToMesh(Mesh& mesh)
{
    m_MeshUser.Unlink();
    mesh.AddUser(m_MeshUser);
}

// Drops the pointer and the bounds only. The triangle list stays, so callers have to clear or
// rebuild it themselves.
void ShapeModule::ForgetMesh()
{
    m_ResolvedMesh = nullptr;
    m_MeshCenter = m_MeshExtent = Vector3f(0, 0, 0);
}

// Finds the mesh for the current type, follows it and rebuilds everything derived from it. The
// triangle list comes last because it depends on the clamped sub-mesh index, and building it may
// drop the mesh again.
void ShapeModule::ResolveMeshSource()
{
    Mesh* mesh = nullptr;
    AABB bounds = AABB::Zero;
    if (type == kMeshRenderer || type == kSkinnedMeshRenderer)
    {
        if (Renderer* renderer = ResolveRenderer())
        {
            mesh = type == kMeshRenderer ? static_cast<MeshRenderer*>(renderer)->GetCachedMesh()
                                         : static_cast<SkinnedMeshRenderer*>(renderer)->GetMesh();
            renderer->GetLocalAABB(bounds);
        }
    }
    else
    {
        mesh = Resolve<Mesh>(m_Mesh.GetInstanceID(), Mesh::kClassID);
        if (mesh != nullptr && mesh->GetSubMeshCount() > 0)
            bounds = mesh->GetSubMesh(0).localAABB;
    }
    m_ResolvedMesh = mesh;
    m_MeshCenter = bounds.m_Center;
    m_MeshExtent = bounds.m_Extent;
    if (mesh != nullptr)
    {
        LinkToMesh(*mesh);
        // The inner max keeps the upper limit at 0 or more for a mesh without sub-meshes, as
        // std::clamp requires limits in order.
        m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, std::max(int32_t(mesh->GetSubMeshCount()) - 1, 0));
    }
    BuildTriangleList();
}

void ShapeModule::BuildTriangleList()
{
    // Cleared up front, so that the early returns leave an empty list, which StartFromMesh takes
    // as nothing to place.
    m_Triangles.clear();
    m_TotalArea = 0.0f;
    Mesh* mesh = m_ResolvedMesh;
    if (mesh == nullptr)
        return;
    const uint32_t subMeshCount = mesh->GetSubMeshCount();
    auto used = [&](uint32_t s) { return !m_UseMeshMaterialIndex || int64_t(s) == m_MeshMaterialIndex; };

    // Counting pass; a sub-mesh without indices or of another topology drops the whole mesh.
    size_t total = 0;
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        if (!used(s))
            continue;
        const SubMesh& subMesh = mesh->GetSubMesh(s);
        const uint16_t* indices = mesh->GetSubMeshIndices(s);
        if (indices == nullptr || (subMesh.topology != kPrimitiveTriangles && subMesh.topology != kPrimitiveTriangleStrip))
        {
            ForgetMesh();
            return;
        }
        total += subMesh.topology == kPrimitiveTriangles ? subMesh.indexCount / 3
                                                          : size_t(CountStripTriangles(indices, subMesh.indexCount));
    }

    // Areas need positions; a mesh without them, or with an index past its vertices, places
    // nothing (its particles stay at the shape's centre) rather than reading past its arrays.
    const VertexData& vertices = mesh->GetVertexData();
    const Channel positions = FloatChannel(vertices, kShaderChannelVertex, 3);
    const uint32_t vertexCount = vertices.GetVertexCount();
    if (positions.data == nullptr || total == 0)
        return;
    // Space is reserved once for the counted total; if that fails the list stays empty.
    if (!m_Triangles.reserve(total))
        return;

    Renderer* renderer = m_UseMeshColors && (type == kMeshRenderer || type == kSkinnedMeshRenderer) ? ResolveRenderer()
                                                                                                     : nullptr;
    dynamic_array<uint16_t> listed(kMemTempAlloc);
    for (uint32_t s = 0; s < subMeshCount; ++s)
    {
        if (!used(s))
            continue;
        const SubMesh& subMesh = mesh->GetSubMesh(s);
        const uint16_t* indices = mesh->GetSubMeshIndices(s);
        // Rounds down to whole triangles, so 10 indices become 9 and the reads of k + 1 and k + 2
        // below stay inside the array.
        uint32_t count = subMesh.indexCount / 3 * 3;
        if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // Strips are expanded into a plain list, so the loop below handles one layout. The
            // buffer is sized by the same count that the first pass added to the total.
            const int triangles = CountStripTriangles(indices, subMesh.indexCount);
            listed.resize_uninitialized(size_t(triangles) * 3);
            StripToTriangles16(indices, subMesh.indexCount, listed.data());
            indices = listed.data();
            count = uint32_t(triangles) * 3;
        }
        const ColorRGBA32 color = renderer != nullptr ? MaterialColor(renderer, s) : ColorRGBA32(255, 255, 255, 255);
        for (uint32_t k = 0; k < count; k += 3)
        {
            ShapeMeshTriangle triangle;
            triangle.color = color;
            for (int c = 0; c < 3; ++c)
            {
                triangle.indices[c] = indices[k + c];
                if (triangle.indices[c] >= vertexCount)
                {
                    m_Triangles.clear();
                    m_TotalArea = 0.0f;
                    return;
                }
            }
            triangle.area = TriangleArea(ReadVector(positions, triangle.indices[0]),
                                         ReadVector(positions, triangle.indices[1]),
                                         ReadVector(positions, triangle.indices[2]));
            m_TotalArea += triangle.area;
            m_Triangles.push_back(triangle);
        }
    }
    // Largest first, so the running sum in StartFromMesh usually reaches its target after few
    // steps. It also makes entry 0 the largest triangle, which serves as the fallback there.
    std::sort(m_Triangles.begin(), m_Triangles.end(),
              [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });
}

// Leaves no pointer to the dying mesh and no triangles from it. Shared vertex data that was
// already acquired stays held until ReleaseMeshData.
void ShapeModule::OnMeshDeleted()
{
    DetachFromMesh();
    ForgetMesh();
    m_Triangles.clear();
    m_TotalArea = 0.0f;
}

void ShapeModule::DetachFromMesh()
{
    m_MeshUser.Unlink();
}

// Takes hold of the vertices, and for a skinned renderer the pose, that StartFromMesh reads. A
// second call before ReleaseMeshData changes nothing, so references do not pile up.
void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToLocal)
{
    if (!IsMeshType(type) || m_MeshData != nullptr)
        return;
    // A vanished renderer invalidates the mesh found through it; forgetting it makes the next step
    // resolve the source again, which also rebuilds the triangle list.
    if ((type == kMeshRenderer || type == kSkinnedMeshRenderer) && ResolveRenderer() == nullptr)
        ForgetMesh();
    if (m_ResolvedMesh == nullptr)
        ResolveMeshSource();
    if (m_ResolvedMesh == nullptr)
        return;
    m_MeshData = m_ResolvedMesh->AcquireSharedData();
    if (type == kSkinnedMeshRenderer)
        if (auto* skinned = static_cast<SkinnedMeshRenderer*>(ResolveRenderer()))
        {
            // The pose relative to the emitter, whose space the particles are born in.
            Matrix4x4f localToWorld;
            // A matrix that cannot be inverted leaves the pose out, and the particles are then
            // born on the unskinned mesh.
            if (Matrix4x4f::InvertAffine(worldToLocal, localToWorld))
                m_SkinningData = skinned->PrepareSkinForParticles(localToWorld);
        }
}

// The counterpart of AcquireMeshData. Clearing both pointers prevents a second release and lets
// the next acquire fetch current data.
void ShapeModule::ReleaseMeshData()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    FreeSkinMeshInfo(m_SkinningData);
    m_SkinningData = nullptr;
}

// Places particles on the listed triangles, using the vertices held by AcquireMeshData. Without
// that call, or with an empty list, the particles keep their start on the emitter. The same holds
// for a particle skipped below, whose draws are nevertheless used up.
void ShapeModule::StartFromMesh(const ParticleSystemPlayState& playState, ParticleStore& store,
                                const Matrix4x4f& emission, size_t first, bool axisFlag)
{
    if (m_ResolvedMesh == nullptr || m_MeshData == nullptr || m_Triangles.empty())
        return;
    const VertexData& vertices = m_MeshData->vertexData;
    const Channel positions = FloatChannel(vertices, kShaderChannelVertex, 3);
    if (positions.data == nullptr)
        return;
    // A mesh without normals yields zero normals: its particles get no normal offset and, unless
    // the direction is random, no velocity.
    const Channel normals = FloatChannel(vertices, kShaderChannelNormal, 3);
    const Channel colors = m_UseMeshColors ? ColorChannel(vertices) : Channel{};
    // The held data is the mesh as it was when acquired; a triangle past its vertices is skipped.
    const uint32_t vertexCount = vertices.GetVertexCount();
    const SkinMeshInfo* skin = m_SkinningData;
    auto fetch = [&](uint32_t k, Vector3f& position, Vector3f& normal) {
        position = ReadVector(positions, k);
        normal = ReadVector(normals, k);
        Matrix4x4f m;
        // A vertex the pose does not cover stays where the unskinned mesh has it.
        if (skin != nullptr && SkinMatrix(*skin, k, m))
        {
            position = m.MultiplyPoint3(position);
            normal = m.MultiplyVector3(normal);
        }
    };
    const size_t triangleCount = m_Triangles.size();
    const size_t end = store.GetParticleCount();
    for (size_t i = first; i < end; ++i)
    {
        Vector3f point, normal;
        ColorRGBA32 color;
        if (placementMode == kVertex)
        {
            const uint32_t n = uint32_t(3 * triangleCount);
            // Picks a triangle corner, not a vertex: slot 7 is corner 1 of triangle 2. A vertex
            // shared by six triangles is therefore six times as likely as one used once.
            const uint32_t slot = generator.Next() % n;
            const ShapeMeshTriangle& triangle = m_Triangles[slot / 3];
            const uint32_t k = triangle.indices[slot % 3];
            if (k >= vertexCount)
                continue;
            fetch(k, point, normal);
            color = colors.data != nullptr ? ReadColor(colors, k) : triangle.color;
        }
        else if (placementMode == kEdge || placementMode == kTriangle)
        {
            // Chooses triangles in proportion to their area by walking the running sum up to t.
            // With areas 3 and 1, t = 2 takes the first and t = 3.5 the second.
            const float t = (1.0f - generator.NextFloat()) * m_TotalArea;
            // The total was summed before sorting, so rounding can leave the running sum just
            // short of t; the largest triangle is then used.
            size_t chosen = 0;
            float sum = 0.0f;
            for (size_t j = 0; j < triangleCount; ++j)
            {
                sum += m_Triangles[j].area;
                if (sum >= t)
                {
                    chosen = j;
                    break;
                }
            }
            const ShapeMeshTriangle& triangle = m_Triangles[chosen];
            const float r2 = generator.NextFloat();
            const float r3 = generator.NextFloat();
            float u = r2, v = r3;
            // Folds the outer half of the unit square back into the triangle, which keeps the
            // spread even and w from going negative: 0.8 and 0.6 become u = 0.2, v = 0.4 and w =
            // 0.4.
            if (r2 + r3 > 1.0f)
            {
                u = 1.0f - r2;
                v = 1.0f - r3;
            }
            float w = 1.0f - u - v;
            if (placementMode == kEdge)
            {
                // Onto the edge 0-2 or 1-2; the edge 0-1 is never taken.
                if ((generator.Next() & 1u) != 0)
                {
                    // The dropped corner's weight is split between the other two, so the sum stays
                    // 1: (0.2, 0.4, 0.4) becomes (0.4, 0, 0.6).
                    u += v * 0.5f;
                    w += v * 0.5f;
                    v = 0.0f;
                }
                else
                {
                    v += u * 0.5f;
                    w += u * 0.5f;
                    u = 0.0f;
                }
            }
            const uint32_t k0 = triangle.indices[0], k1 = triangle.indices[1], k2 = triangle.indices[2];
            if (k0 >= vertexCount || k1 >= vertexCount || k2 >= vertexCount)
                continue;
            Vector3f p0, p1, p2, n0, n1, n2;
            fetch(k0, p0, n0);
            fetch(k1, p1, n1);
            fetch(k2, p2, n2);
            point = p0 * u + p1 * v + p2 * w;
            normal = n0 * u + n1 * v + n2 * w;
            if (colors.data != nullptr)
            {
                const ColorRGBA32 c0 = ReadColor(colors, k0), c1 = ReadColor(colors, k1), c2 = ReadColor(colors, k2);
                auto blend = [&](uint8_t a, uint8_t b, uint8_t c) {
                    return (float(a) / 255.0f) * u + (float(b) / 255.0f) * v + (float(c) / 255.0f) * w;
                };
                color = ColorRGBAfToColorRGBA32(blend(c0.r, c1.r, c2.r), blend(c0.g, c1.g, c2.g),
                                                blend(c0.b, c1.b, c2.b), blend(c0.a, c1.a, c2.a));
            }
            else
                color = triangle.color;
        }
        else
            continue;
        // The offset is applied in the shape's own space, so shape scale and emission matrix act
        // on it as well.
        point += normal * m_MeshNormalOffset;
        ApplyToParticle(emission, playState.shapeScale, store, i, point, normal, generator, randomDirection, axisFlag);
        // Tints the start colour instead of replacing it, so that colour must have been written
        // before.
        store.color[i] = MultiplyColor8(store.color[i], color);
    }
}
