// The per-camera geometry of particle renderers: the job's data and constants, sorting, the
// shared quad list, the billboard writers and mesh particles.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// A 3x3 rotation or scale, column-major like the 4x4 matrices.
struct Basis
{
    // The element at (row, column) is m[column * 3 + row].
    float m[9];

    static Basis Identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
    static Basis RotationOf(const Matrix4x4f& a)
    {
        // Skips entries 3, 7 and 11, the bottom row, and the translation from 12 on. Any scale in
        // the matrix stays in the result.
        const float* p = a.GetPtr();
        return {{p[0], p[1], p[2], p[4], p[5], p[6], p[8], p[9], p[10]}};
    }
    static Basis From(const Matrix3x3f& a)
    {
        Basis b;
        std::memcpy(b.m, a.m_Data, sizeof(b.m));
        return b;
    }
    Vector3f operator*(const Vector3f& v) const
    {
        return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                        m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
    // The product applies b first and this basis second.
    Basis operator*(const Basis& b) const
    {
        Basis r;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                r.m[c * 3 + row] = m[row] * b.m[c * 3] + m[3 + row] * b.m[c * 3 + 1] + m[6 + row] * b.m[c * 3 + 2];
        return r;
    }
};

Basis Diagonal(float x, float y, float z)
{
    return {{x, 0, 0, 0, y, 0, 0, 0, z}};
}

// Rotation by -angle about z: a positive angle turns clockwise.
Basis ClockwiseZ(float angle)
{
    // At 90 degrees the up vector (0, 1) becomes (1, 0), pointing right.
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

// A zero vector gives zero instead of a division by zero, so a collapsed quad gets no bend in its
// normals.
[[gnu::always_inline]] inline Vector3f Unit(const Vector3f& v)
{
    const float lengthSquared = SqrMagnitude(v);
    return lengthSquared > 0.0f ? v * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0, 0, 0);
}

// The tangent does not hold a surface tangent: x and y are the texture coordinates in the next
// sheet frame, z is the blend towards it, and w is 0.
struct BillboardVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
// FillBillboardVertices writes this struct straight into the vertex buffer, so its size must equal
// the stride.
static_assert(sizeof(BillboardVertex) == kBillboardVertexStride);

// Texture rectangles of the current and the following sheet frame, with the fraction to blend
// between them.
struct SheetCorners
{
    float left, right, bottom, top;
    float nextLeft, nextRight, nextBottom, nextTop;
    float blend;
};

// On a sheet of 4 by 2 tiles a frame value of 0.7 gives f = 5.6, so cell 5 with a blend of 0.6.
// That is column 1 of row 1, which spans u 0.25 to 0.5 and v 0 to 0.5. Without frames both
// rectangles cover the whole texture.
SheetCorners CornersOf(const ParticleGeometryConstants& k, const float* frames, size_t i)
{
    SheetCorners c{0, 1, 0, 1, 0, 1, 0, 1, 0};
    if (frames == nullptr)
        return c;
    const float f = frames[i] * k.sheetFrameCount;
    // Converting a negative float to unsigned is undefined, so values at or below zero take cell
    // 0.
    const uint32_t i0 = f > 0.0f ? uint32_t(f) : 0u;
    c.blend = f - float(i0);
    const uint32_t tilesX = std::max<uint32_t>(k.sheetTilesX, 1);
    auto cell = [&](uint32_t j, float& left, float& right, float& bottom, float& top) {
        left = k.sheetInvTilesX * float(j % tilesX);
        right = left + k.sheetInvTilesX;
        // Row 0 is the top of the sheet while v grows upwards, so rows are counted down from 1 -
        // sheetInvTilesY.
        bottom = (1.0f - k.sheetInvTilesY) - k.sheetInvTilesY * float(j / tilesX);
        top = bottom + k.sheetInvTilesY;
    };
    cell(i0, c.left, c.right, c.bottom, c.top);
    cell(i0 + 1, c.nextLeft, c.nextRight, c.nextBottom, c.nextTop);
    return c;
}

[[gnu::always_inline]] inline void WriteCorner(BillboardVertex& v, const Vector3f& position, const Vector3f& normal,
                                               ColorRGBA32 color, const SheetCorners& c, bool right, bool top)
{
    v.position = position;
    v.normal = normal;
    v.color = color;
    v.uv[0] = right ? c.right : c.left;
    v.uv[1] = top ? c.top : c.bottom;
    v.tangent[0] = right ? c.nextRight : c.nextLeft;
    v.tangent[1] = top ? c.nextTop : c.nextBottom;
    v.tangent[2] = c.blend;
    v.tangent[3] = 0.0f;
}

// The four corners of a quad around P from its offsets, the normals bent along them.
[[gnu::always_inline]] inline void WriteQuad(BillboardVertex* out, const Vector3f& P, const Vector3f o[4],
                                             const ParticleGeometryConstants& k, ColorRGBA32 color,
                                             const SheetCorners& c)
{
    // Bends for the first two corners are negated for the two opposite them. The corners go top
    // left, top right, bottom right, bottom left, the order that WriteQuadIndices joins into two
    // triangles.
    const Vector3f u0 = Unit(o[0]) * k.normalBend, u1 = Unit(o[1]) * k.normalBend;
    WriteCorner(out[0], P + o[0], k.flatNormal + u0, color, c, false, true);
    WriteCorner(out[1], P + o[1], k.flatNormal + u1, color, c, true, true);
    WriteCorner(out[2], P + o[2], k.flatNormal - u0, color, c, true, false);
    WriteCorner(out[3], P + o[3], k.flatNormal - u1, color, c, false, false);
}

// Corner signs in the order in which WriteQuad takes its offsets.
constexpr float kSigmaX[4] = {-1, 1, 1, -1};
constexpr float kSigmaY[4] = {1, 1, -1, -1};

// A float channel of at least minimumDimension components, or none.
struct MeshChannel
{
    // Null means the channel is absent; readers test this before calling ReadAt.
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    uint32_t dimension = 0;
};

// A channel with the wrong format or too few components counts as absent, so callers have one case
// to handle instead of three.
MeshChannel ChannelOf(const VertexData& vertices, int channel, uint32_t minimumDimension, int format)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!vertices.HasChannel(channel) || info.format != format || info.dimension < minimumDimension)
        return {};
    return {vertices.GetChannelPointer(channel), vertices.GetChannelStride(channel), info.dimension};
}

template <class T>
T ReadAt(const MeshChannel& c, uint32_t v, uint32_t component = 0)
{
    T value;
    // Copied bytewise because the address within the interleaved vertex data need not be aligned
    // for T.
    std::memcpy(&value, c.data + size_t(v) * c.stride + component * sizeof(T), sizeof(T));
    return value;
}

// The mesh particle i draws: mesh 0 alone, else picked by its seed.
uint32_t MeshOfParticle(const ParticleStore& store, size_t i, uint32_t meshCount)
{
    // The choice depends on the seed and mesh count alone, so ComputeMeshParticleCuts and
    // FillMeshParticles pick the same mesh for a particle.
    if (meshCount <= 1)
        return 0;
    XorshiftRandom random;
    random.Seed(store.randomSeed[i] - 1135456673u);
    const float x = random.NextFloat();
    // Splits 0 to 1 into equal parts: with 4 meshes x = 0.6 falls in 0.5 to 0.75, mesh 2. A value
    // on a border takes the lower mesh, and one that rounding leaves above the last border takes
    // the last mesh.
    const float step = 1.0f / float(meshCount);
    for (uint32_t k = 0; k < meshCount; ++k)
        if (step * float(k) <= x && x <= step * float(k + 1))
            return k;
    return meshCount - 1;
}
} // namespace

// ---- job data -----------------------------------------------------------------------------------

bool ParticleRenderArrays::Allocate(size_t particles, bool withFrames)
{
    // Releases an earlier block first, so an object can be allocated again. Zero particles count
    // as success with null arrays.
    Free();
    count = particles;
    if (particles == 0)
        return true;
    // Each array is rounded up to 16 bytes so that the next one in the block starts aligned: 5
    // colours of 4 bytes take 32 bytes.
    const size_t colorBytes = (particles * sizeof(ColorRGBA32) + 15) / 16 * 16;
    const size_t sizeBytes = (particles * sizeof(float) + 15) / 16 * 16;
    const size_t bytes = colorBytes + sizeBytes + (withFrames ? sizeBytes : 0);
    block = MIREL_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
    if (block == nullptr)
    {
        // With the count at zero, later loops bounded by it touch no array.
        count = 0;
        return false;
    }
    auto* bytesOf = static_cast<uint8_t*>(block);
    colors = reinterpret_cast<ColorRGBA32*>(bytesOf);
    sizes = reinterpret_cast<float*>(bytesOf + colorBytes);
    frames = withFrames ? reinterpret_cast<float*>(bytesOf + colorBytes + sizeBytes) : nullptr;
    return true;
}

// Returns to the default state, so a second call finds no block to free.
void ParticleRenderArrays::Free()
{
    if (block != nullptr)
        MIREL_FREE(kMemTempJobAlloc, block);
    *this = ParticleRenderArrays();
}

ParticleGeometryJobData* ParticleGeometryJobData::Create()
{
    void* memory = MIREL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleGeometryJobData), 16);
    // Built in place in temporary job memory, so it has to be ended with Destroy and not with
    // delete.
    return new (memory) ParticleGeometryJobData();
}

// Gives back everything the job holds: the mesh references taken by SetupMeshParticles, the
// reference to the particle store, and the attribute arrays. The destructor runs last before the
// memory is freed.
void ParticleGeometryJobData::Destroy(ParticleGeometryJobData* data)
{
    for (uint32_t m = 0; m < data->meshInfo.meshCount; ++m)
        if (data->meshInfo.meshes[m].data != nullptr)
            data->meshInfo.meshes[m].data->Release();
    if (data->reference.store != nullptr)
        ParticleSystem::ReleaseRenderReference(data->reference);
    data->arrays.Free();
    data->~ParticleGeometryJobData();
    MIREL_FREE(kMemTempJobAlloc, data);
}

// ---- sorting and the quad list ----------------------------------------------------------------

void SortParticles(const Matrix4x4f& particleToCamera, const Matrix4x4f& cameraToParticle, ParticleStore& store,
                   int32_t sortMode)
{
    // Any other mode leaves the order as it is.
    if (sortMode < kParticleSortByDistance || sortMode > kParticleSortYoungestLast)
        return;
    const size_t n = store.GetParticleCount();
    if (n < 2)
        return;
    struct Record
    {
        uint32_t index;
        uint32_t key;
    };
    std::vector<Record> records(n);
    // Reads a float as an unsigned integer. Among positive floats a larger value has larger bits,
    // among negative ones a larger magnitude has, so the keys of one sort must share a sign.
    auto keyOf = [](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    };
    if (sortMode == kParticleSortByDistance)
    {
        // The third row of the matrix is the camera's z axis in particle space; the last column of
        // the inverse is the camera's position there.
        const Vector3f axis =
            Normalize(Vector3f(particleToCamera.Get(2, 0), particleToCamera.Get(2, 1), particleToCamera.Get(2, 2)));
        const Vector3f eye(cameraToParticle.Get(0, 3), cameraToParticle.Get(1, 3), cameraToParticle.Get(2, 3));
        const float eyeDistance = Dot(axis, eye);
        // Depth in front of the camera is negative, and the cap keeps every key negative. A depth
        // of -10 then has a larger key than -2 and is drawn first, while particles at or behind
        // the camera share the smallest key and go last.
        for (size_t i = 0; i < n; ++i)
            records[i] = {uint32_t(i), keyOf(std::min(Dot(axis, store.position[i]) - eyeDistance, -1.1920929e-7f))};
    }
    else
        for (size_t i = 0; i < n; ++i)
        {
            const float age = store.agePercent[i];
            // Larger keys come first. For oldest last, ages 10 and 80 give keys 90 and 20, so the
            // younger particle leads.
            records[i] = {uint32_t(i), keyOf(sortMode == kParticleSortOldestLast ? 100.0f - age : age)};
        }
    // The sort is not stable, so particles with equal keys may come out in any order.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.key > b.key; });
    // destination[p]: where the particle now at p goes.
    std::vector<uint32_t> destination(n);
    // Turns the sorted list around: records say which particle belongs at a place, while the swaps
    // below need the place of each particle.
    for (size_t i = 0; i < n; ++i)
        destination[records[i].index] = uint32_t(i);
    // Follows the cycles of the permutation in place. With destinations 2, 0, 1, swapping 0 and 2
    // leaves 1, 0, 2, and swapping 0 and 1 then leaves 0, 1, 2. Each swap settles one particle, so
    // there are fewer than n swaps.
    for (size_t i = 0; i < n; ++i)
        while (destination[i] != i)
        {
            const uint32_t j = destination[i];
            store.Swap(i, j);
            std::swap(destination[i], destination[j]);
        }
}

void WriteQuadIndices(uint16_t* out, uint32_t indexCount)
{
    // Six indices need four vertices, and the mask drops an incomplete quad: 18 indices give 12
    // vertices, 15 give 10 and so 8. The product is taken in 64 bits so that it cannot overflow.
    // Vertex numbers must fit 16 bits.
    const uint32_t end = (uint32_t(uint64_t(indexCount) * 2 / 3)) & ~3u;
    for (uint32_t v = 0; v < end; v += 4)
    {
        *out++ = uint16_t(v);
        *out++ = uint16_t(v + 1);
        *out++ = uint16_t(v + 2);
        *out++ = uint16_t(v);
        *out++ = uint16_t(v + 2);
        *out++ = uint16_t(v + 3);
    }
}

// ---- constants ------------------------------------------------------------------------------------

void ParticleSystemRenderer::SetupGeometryConstants(const ParticleSystemRenderer& renderer, ParticleSystem& system,
                                                    const Camera& camera, ParticleGeometryConstants& k,
                                                    float viewportWorldWidth)
{
    const ParticleRenderSettings& settings = renderer.GetSettings();
    // Mesh particles turn about their axis: both stores keep one.
    if (settings.renderMode == kParticleRenderMesh)
        for (ParticleStore* store : {&system.GetStore(), &system.GetStagingStore()})
            if (!store->usesAxisOfRotation)
                store->EnableAxisOfRotation();
    const ParticleSystemMainParameters& main = system.GetMainParameters();
    Matrix4x4f localToWorld = Matrix4x4f::Identity();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (const Transform* transform = system.GetGameObject().QueryComponent<Transform>())
    {
        rotation = transform->GetRotation();
        // Mode 0 takes the scale of the whole hierarchy, mode 1 just the transform's own local
        // scale, and other modes take none.
        if (main.scalingMode == 0)
            localToWorld = transform->GetLocalToWorldMatrix();
        else
        {
            localToWorld = transform->GetLocalToWorldMatrixNoScale();
            if (main.scalingMode == 1)
            {
                const Vector3f scale = transform->GetLocalScale();
                // Scales the three axis columns in place, which applies the scale before the
                // rotation. The translation column is left as it was.
                float* m = localToWorld.GetPtr();
                for (int row = 0; row < 3; ++row)
                {
                    m[row] *= scale.x;
                    m[4 + row] *= scale.y;
                    m[8 + row] *= scale.z;
                }
            }
        }
    }
    k.worldToCamera = camera.GetWorldToCameraMatrix();
    // Particles that do not move with the transform are already stored in world space.
    k.particleToWorld = main.moveWithTransform ? localToWorld : Matrix4x4f::Identity();
    QuaternionToMatrix(rotation, k.systemRotation);
    // Size limits are stored as slope * z + constant, with z in camera space. Each projection sets
    // one pair and leaves the other at zero, so FillBillboardVertices can use one formula for
    // both.
    k.minSizeSlope = k.maxSizeSlope = k.minSizeConstant = k.maxSizeConstant = 0.0f;
    const float w = viewportWorldWidth;
    if (camera.GetOrthographic())
    {
        // Without perspective the limit is the same at any depth.
        k.minSizeConstant = settings.minParticleSize * w;
        k.maxSizeConstant = settings.maxParticleSize * w;
    }
    else
    {
        const float far = camera.GetFarClipPlane();
        // z is negative in front of the camera, so the minus sign makes the limit positive. With
        // minParticleSize 0.01, w = 200 and far = 1000 the slope is -0.002, so the limit is 2 at
        // the far plane and 1 halfway there.
        k.minSizeSlope = settings.minParticleSize * -w / far;
        k.maxSizeSlope = settings.maxParticleSize * -w / far;
    }
    // Still in world space here; PrepareGeometry turns it into camera space.
    k.cameraVelocity = camera.GetVelocity();
    k.particleScale = system.GetPlayState().emitterScale;
    int32_t tilesX = 1, tilesY = 1;
    system.GetNumTiles(tilesX, tilesY);
    k.sheetTilesX = uint16_t(std::clamp(tilesX, 1, 0xFFFF));
    // The top bit of sheetTilesY is the flag for sheet frames, so it is carried over and the tile
    // count is limited to the other 15 bits.
    k.sheetTilesY = uint16_t((k.sheetTilesY & ParticleGeometryConstants::kHasSheetFrames) |
                             uint16_t(std::clamp(tilesY, 1, 0x7FFF)));
}

void ParticleSystemRenderer::PrepareGeometry(const RenderModules& modules, ParticleRenderArrays& arrays,
                                             ParticleStore& store, ParticleGeometryConstants& k,
                                             const ParticleRenderSettings& settings)
{
    // The matrices come first because sorting and the axes below need them.
    k.particleToCamera = k.worldToCamera * k.particleToWorld;
    if (!Matrix4x4f::InvertAffine(k.worldToCamera, k.cameraToWorld))
        k.cameraToWorld = Matrix4x4f::Identity();
    const Basis R = Basis::RotationOf(k.worldToCamera);
    // Overwrites the world-space value, so this function may run just once on a set of constants.
    k.cameraVelocity = R * k.cameraVelocity;
    // Sorting moves particles between slots, so it has to come before the attributes are
    // evaluated: colours, sizes and frames are matched to particles by index.
    if (settings.sortMode != kParticleSortNone)
    {
        Matrix4x4f cameraToParticle;
        if (!Matrix4x4f::InvertAffine(k.particleToCamera, cameraToParticle))
            cameraToParticle = Matrix4x4f::Identity();
        SortParticles(k.particleToCamera, cameraToParticle, store, settings.sortMode);
    }
    // The arrays were sized earlier, so the smaller of the two counts bounds the work.
    const size_t count = std::min(arrays.count, store.GetParticleCount());
    RenderAttributeArrays out{arrays.colors, arrays.sizes, arrays.frames};
    if (count > 0)
        ParticleSystem::EvaluateRenderAttributes(modules, store, out, 0, count);

    // At least one tile each way, which keeps the inverses below finite.
    const int32_t tilesX = std::max<int32_t>(k.sheetTilesX, 1), tilesY = std::max(k.TilesY(), 1);
    k.sheetFrameCount = float(tilesX * tilesY);
    k.sheetInvTilesX = 1.0f / float(tilesX);
    k.sheetInvTilesY = 1.0f / float(tilesY);
    // Sets the flag bit to match whether this job has a frames array, whatever it was before.
    k.sheetTilesY = uint16_t((k.sheetTilesY & 0x7FFF) | (arrays.frames != nullptr ? 0x8000 : 0));

    const uint16_t mode = settings.renderMode;
    if (mode == kParticleRenderVertical)
    {
        const Vector3f c = R * Vector3f(0, 0, 1);
        // At right angles to c and without a y part. When c lies almost along y the length is near
        // zero, and the side axis becomes zero instead of dividing by it.
        const Vector3f v(c.z, 0.0f, -c.x);
        const float length = Magnitude(v);
        const Vector3f V = length > 1e-5f ? v / length : Vector3f(0, 0, 0);
        k.sideAxis = R * V;
        k.secondAxis = R * Vector3f(0, 1, 0);
    }
    else
    {
        k.sideAxis = R * Vector3f(-1, 0, 0);
        k.secondAxis = R * Vector3f(0, 0, 1);
    }
    // Turns normalDirection from 0 to 1 into 0 to 90 degrees. At 0 the normals follow the corner
    // offsets with no flat part, at 1 the flat normal takes over, and in between cosine and sine
    // weight the two.
    const float theta = settings.normalDirection * 90.0f * 0.017453292f;
    k.normalBend = std::cos(theta) * (mode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    Vector3f F(0, 0, 1);
    if (mode == kParticleRenderHorizontal || mode == kParticleRenderVertical)
    {
        const Vector3f N = Cross(k.sideAxis, k.secondAxis);
        const float length = Magnitude(N);
        F = R * (length > 1e-5f ? N / length : Vector3f(0, 0, 0));
    }
    // The vertices are written in world space, so the flat normal is turned back from camera
    // space.
    k.flatNormal = Basis::RotationOf(k.cameraToWorld) * (F * std::sin(theta));

    // True when one rotation serves all particles, which lets the billboard writer build a single
    // matrix. Varying start rotations or an enabled rotation module rule it out.
    bool uniform = true;
    if (const InitialModule* initial = modules.initial; initial != nullptr && initial->enabled)
    {
        uniform = initial->startRotation.minMaxState == kMinMaxStateScalar;
        if (initial->rotation3D)
            uniform = uniform && initial->startRotationX.minMaxState == kMinMaxStateScalar &&
                      initial->startRotationY.minMaxState == kMinMaxStateScalar;
    }
    if ((modules.rotation != nullptr && modules.rotation->enabled) ||
        (modules.rotationBySpeed != nullptr && modules.rotationBySpeed->enabled))
        uniform = false;
    const size_t n = store.GetParticleCount();
    // Even then the stored angles are compared exactly with those of particle 0, and the first
    // difference ends the loop. The x and y angles count just with 3D rotation.
    for (size_t i = 1; uniform && i < n; ++i)
    {
        uniform = store.rotation[2][i] == store.rotation[2][0];
        if (uniform && store.uses3DRotation)
            uniform = store.rotation[0][i] == store.rotation[0][0] && store.rotation[1][i] == store.rotation[1][0];
    }
    k.uniformRotation = uniform;
}

// ---- billboards ---------------------------------------------------------------------------------

void ParticleSystemRenderer::FillBillboardVertices(const ParticleStore& store, const ParticleRenderArrays& arrays,
                                                   const ParticleGeometryConstants& k,
                                                   const ParticleRenderSettings& settings, void* vertices)
{
    // Writes nothing for modes beyond the billboard kinds, such as mesh particles, which
    // FillMeshParticles handles.
    const uint16_t mode = settings.renderMode;
    if (mode > kParticleRenderVertical || vertices == nullptr)
        return;
    auto* out = static_cast<BillboardVertex*>(vertices);
    const size_t n = std::min(arrays.count, store.GetParticleCount());
    const Vector3f pivot = settings.pivot;
    // A pivot shorter than about 0.003 is treated as none, which allows the cheaper paths below.
    const bool hasPivot = SqrMagnitude(pivot) > 1e-5f;
    const Basis S = Diagonal(k.particleScale.x, k.particleScale.z, k.particleScale.y);
    const Basis cameraRotation = Basis::RotationOf(k.cameraToWorld);
    const Matrix4x4f& toCamera = k.particleToCamera;
    // Turns the quad's own plane into world space. It faces the camera unless a plain billboard is
    // aligned with the world (1) or with the system (2).
    Basis D = cameraRotation;
    if (mode == kParticleRenderBillboard)
    {
        if (settings.renderAlignment == 1)
            D = Basis::Identity();
        else if (settings.renderAlignment == 2)
            D = Basis::RotationOf(k.systemRotation);
    }
    // The scale applies after the rotation and so along the world axes.
    const Basis SD = S * D;
    const bool rotation3D = store.uses3DRotation;
    // The Euler angles are negated so that they turn the same way as ClockwiseZ.
    auto particleRotation = [&](size_t i) {
        if (rotation3D)
            return Basis::From(
                EulerToMatrix(Vector3f(-store.rotation[0][i], -store.rotation[1][i], -store.rotation[2][i])));
        return ClockwiseZ(store.rotation[2][i]);
    };
    // With uniform rotation particle 0 stands for all, so its matrix is built once outside the
    // loop.
    Basis uniformM = SD;
    if (mode == kParticleRenderBillboard && k.uniformRotation && n > 0)
        uniformM = SD * particleRotation(0);
    const Vector3f A = k.sideAxis, B = k.secondAxis;
    const SheetCorners plainCorners{0, 1, 0, 1, 0, 1, 0, 1, 0};

    // Particle i owns vertices 4i to 4i + 3, as the shared quad index list expects.
    for (size_t i = 0; i < n; ++i, out += 4)
    {
        const Vector3f p = store.position[i];
        const Vector3f P = k.particleToWorld.MultiplyPoint3(p);
        // Just the camera-space depth is needed, so one matrix row is evaluated.
        const float z =
            toCamera.Get(2, 0) * p.x + toCamera.Get(2, 1) * p.y + toCamera.Get(2, 2) * p.z + toCamera.Get(2, 3);
        const float lo = k.minSizeSlope * z + k.minSizeConstant;
        const float hi = k.maxSizeSlope * z + k.maxSizeConstant;
        const float s = arrays.sizes[i];
        // Sizes are full widths and h is half of one. With s = 1, lo = 0.2 and hi = 0.6, kk is 0.5
        // and h becomes 0.3. A negative lower limit, as a perspective camera gives behind itself
        // when the minimum is above zero, collapses the quad to a point.
        const float kk = lo < 0.0f ? 0.0f : std::max(s, lo) * 0.5f;
        const float h = (hi >= 0.0f && hi * 0.5f < kk) ? hi * 0.5f : kk;
        const ColorRGBA32 color = arrays.colors[i];
        const SheetCorners corners = arrays.frames != nullptr ? CornersOf(k, arrays.frames, i) : plainCorners;
        Vector3f o[4];
        if (mode == kParticleRenderBillboard && !hasPivot)
        {
            // The square's opposite corners are each other's negatives: two turned corners suffice.
            if (k.uniformRotation)
            {
                o[0] = uniformM * Vector3f(-h, h, 0.0f);
                o[1] = uniformM * Vector3f(h, h, 0.0f);
            }
            else if (rotation3D)
            {
                const Basis M = SD * particleRotation(i);
                o[0] = M * Vector3f(-h, h, 0.0f);
                o[1] = M * Vector3f(h, h, 0.0f);
            }
            else
            {
                // Clockwise by the rotation: (x, y) -> (c x + s y, c y - s x).
                const float angle = store.rotation[2][i];
                // h is multiplied in here, so corner (-h, h) becomes (sn - cs, cs + sn) without
                // building a matrix.
                const float cs = std::cos(angle) * h, sn = std::sin(angle) * h;
                o[0] = SD * Vector3f(sn - cs, cs + sn, 0.0f);
                o[1] = SD * Vector3f(cs + sn, cs - sn, 0.0f);
            }
            o[2] = -o[0];
            o[3] = -o[1];
            WriteQuad(out, P, o, k, color, corners);
        }
        else if (mode == kParticleRenderBillboard)
        {
            // The pivot shift is added before the rotation, so the quad turns about the shifted
            // point. It scales with s, the size before clamping, while the corners use the clamped
            // h.
            const Basis M = k.uniformRotation ? uniformM : SD * particleRotation(i);
            for (int c = 0; c < 4; ++c)
                o[c] = M * Vector3f(kSigmaX[c] * h + s * pivot.x, kSigmaY[c] * h + s * pivot.y, s * pivot.z);
            WriteQuad(out, P, o, k, color, corners);
        }
        else if (mode == kParticleRenderHorizontal || mode == kParticleRenderVertical)
        {
            // The extra 45 degrees points the first offset at a corner. At rotation 0 and h = 1 it
            // is 0.707 along each axis, so h is half the diagonal here and not half the side.
            const float phi = store.rotation[2][i] + 0.7853981f;
            const float cp = std::cos(phi), sp = std::sin(phi);
            if (!hasPivot)
            {
                o[0] = SD * ((A * cp + B * sp) * h);
                o[1] = SD * ((B * cp - A * sp) * h);
                o[2] = -o[0];
                o[3] = -o[1];
            }
            else
                for (int c = 0; c < 4; ++c)
                    o[c] = SD * (A * ((kSigmaX[c] * h + s * pivot.x) * cp) - B * ((kSigmaY[c] * h + s * pivot.y) * sp) +
                                 Vector3f(0, 0, s * pivot.z));
            WriteQuad(out, P, o, k, color, corners);
        }
        else
        {
            // Stretched along the on-screen velocity, head at the particle.
            Matrix4x4f worldToCamera = k.worldToCamera;
            // The stretched quad is built in camera space, where the eye is the origin and x and y
            // are the screen directions.
            const Vector3f Pc = worldToCamera.MultiplyPoint3(P);
            const Vector3f velocity = store.velocity[i] + store.animatedVelocity[i];
            // Subtracts a share of the camera's motion, which PrepareGeometry has already turned
            // into camera space.
            const Vector3f V = Basis::RotationOf(toCamera) * velocity - k.cameraVelocity * settings.cameraVelocityScale;
            const float speedSquared = SqrMagnitude(V);
            // Zero for a particle nearly at rest, which drops the lengthScale and pivot terms
            // instead of dividing by a tiny speed.
            const float inv = speedSquared > 1e-5f ? 1.0f / std::sqrt(speedSquared) : 0.0f;
            Vector3f H = hasPivot ? Pc + V * (inv * s * pivot.y) : Pc;
            // Multiplied by V this gives velocityScale times the speed plus lengthScale times the
            // size. With speed 4, scales 0.5 and 2 and size 1, g is 0.5 + 0.5 = 1 and the tail
            // lies 4 units behind the head.
            const float g = settings.velocityScale + settings.lengthScale * s * inv;
            Vector3f T = H - V * g;
            // The cross product is normal to the plane through the eye, head and tail, so its x
            // and y part runs across the streak on screen. It is scaled to length h, and is zero
            // when the streak points straight at the eye.
            const Vector3f cross = Cross(T, H);
            const float dLength = std::sqrt(cross.x * cross.x + cross.y * cross.y);
            const Vector3f e = dLength > 0.0f ? Vector3f(cross.x, cross.y, 0.0f) * (h / dLength) : Vector3f(0, 0, 0);
            if (hasPivot)
            {
                H = H + e * (s * pivot.x);
                T = T + e * (s * pivot.x);
            }
            // Without a pivot the head is the particle itself, whose world position is already
            // known.
            const Vector3f Hw = hasPivot ? k.cameraToWorld.MultiplyPoint3(H) : P;
            const Vector3f Tw = k.cameraToWorld.MultiplyPoint3(T);
            // In this mode D is the camera's rotation, so SD takes the camera-space offset to
            // world space.
            const Vector3f side = SD * e;
            const Vector3f bend = Unit(side) * k.normalBend;
            // The texture's left edge lies at the head and its right edge at the tail.
            WriteCorner(out[0], Hw + side, k.flatNormal + bend, color, corners, false, true);
            WriteCorner(out[1], Tw + side, k.flatNormal + bend, color, corners, true, true);
            WriteCorner(out[2], Tw - side, k.flatNormal - bend, color, corners, true, false);
            WriteCorner(out[3], Hw - side, k.flatNormal - bend, color, corners, false, false);
        }
    }
}

// ---- mesh particles -----------------------------------------------------------------------------

bool ParticleSystemRenderer::SetupMeshParticles(const ParticleSystemRenderer& renderer, const ParticleStore& store,
                                                MeshParticleDrawInfo& info)
{
    // Returns false before any mesh reference is taken; after true, the references in info have to
    // be released, as ParticleGeometryJobData::Destroy does.
    const ParticleRenderSettings& settings = renderer.GetSettings();
    info = MeshParticleDrawInfo();
    uint32_t count = 0;
    // The list ends at the first missing or empty mesh, so a mesh after a gap is not drawn.
    while (count < 4 && settings.meshes[count] != nullptr && settings.meshes[count]->GetVertexCount() > 0)
        ++count;
    if (count == 0)
        return false;
    ChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    // A pass of its own, because all meshes share one vertex layout and each channel must be as
    // wide as its widest user: with 2 and 4 components among the meshes, 4 are written for both.
    for (uint32_t m = 0; m < count; ++m)
    {
        const Mesh& mesh = *settings.meshes[m];
        const VertexData& vertices = mesh.GetVertexData();
        for (int k = 0; k < 4; ++k)
        {
            const MeshChannel uv = ChannelOf(vertices, kShaderChannelTexCoord0 + k, 1, kChannelFormatFloat);
            info.meshes[m].uvDimensions[k] = uint8_t(uv.dimension);
            if (uv.data == nullptr)
                continue;
            info.uvOutputDimensions[k] = std::max<uint8_t>(info.uvOutputDimensions[k], uint8_t(uv.dimension));
            // Highest used channel plus one. An unused channel in between is counted but has
            // dimension 0 and takes no bytes.
            info.uvChannelCount = std::max<uint16_t>(info.uvChannelCount, uint16_t(k + 1));
        }
    }
    for (uint32_t m = 0; m < count; ++m)
    {
        Mesh& mesh = *settings.meshes[m];
        MeshParticleSource& source = info.meshes[m];
        // Takes a reference, so that the job can read the mesh data until it releases it.
        source.data = mesh.AcquireSharedData();
        const dynamic_array<uint16_t>& indices = renderer.GetMeshIndices(int(m));
        source.indexCount = uint32_t(indices.size());
        // Points into the renderer's own list, which must stay unchanged until the job has read
        // it.
        source.indices = indices.data();
        info.largestVertexCount = std::max(info.largestVertexCount, mesh.GetVertexCount());
    }
    info.meshCount = uint16_t(count);
    // The first mesh alone decides whether normals and tangents are written. Later meshes without
    // them are filled with zeros.
    const VertexData& first = settings.meshes[0]->GetVertexData();
    if (first.HasChannel(kShaderChannelTangent))
        info.normalTangentMask = 130;
    else if (first.HasChannel(kShaderChannelNormal))
        info.normalTangentMask = 2;
    // The shift sets one bit per texture channel from bit 3 up: with two channels 32 - 8 = 24,
    // bits 3 and 4.
    info.channelMask = info.normalTangentMask | ((8u << info.uvChannelCount) - 8u) | 5u;
    for (int k = 0; k < 4; ++k)
        formats[kShaderChannelTexCoord0 + k].dimension = info.uvOutputDimensions[k];
    ChannelInfoArray layout;
    std::memset(&layout, 0, sizeof(layout));
    // The stride must equal the bytes FillMeshParticles writes per vertex, since that function
    // packs them without looking at the layout.
    info.stride = uint16_t(BuildDefaultChannelLayout(info.channelMask, formats, layout));
    if (VertexFormatCache* cache = GetVertexFormatCache())
        info.declaration = cache->GetVertexFormat(layout)->GetVertexDeclaration(info.channelMask, nullptr);
    ComputeMeshParticleCuts(store, info, true);
    return true;
}

// Splits the particles into draws with few enough vertices for the limit. Each cut stores where
// its draw ends, as running totals of particles, vertices and indices, so a draw begins where the
// one before it ended.
void ParticleSystemRenderer::ComputeMeshParticleCuts(const ParticleStore& store, MeshParticleDrawInfo& info, bool warn)
{
    info.drawCount = 0;
    const size_t n = store.GetParticleCount();
    uint64_t V = 0, I = 0, B = 0;
    for (size_t j = 0; j < n; ++j)
    {
        const MeshParticleSource& mesh = info.meshes[MeshOfParticle(store, j, info.meshCount)];
        const uint32_t vertices = mesh.data != nullptr ? mesh.data->vertexData.GetVertexCount() : 0;
        // B is the vertex total at the start of the current draw. If the limit were 1000 and each
        // mesh had 300 vertices, particle 3 would reach 1200 and open the second draw, leaving 900
        // in the first.
        if (V + vertices >= B + kMeshParticleDrawVertexLimit)
        {
            const uint16_t d = info.drawCount++;
            info.cutParticle[d] = uint32_t(j);
            info.cutVertex[d] = uint32_t(V);
            info.cutIndex[d] = uint32_t(I);
            B = V;
            // The cut arrays are full. Particles from j on belong to no draw, and
            // FillMeshParticles stops at the last cut.
            if (info.drawCount == kMaxMeshParticleDraws)
            {
                if (warn)
                    MIREL_LOG_WARNING("Mesh particle system has too many vertices - some particles will be ignored");
                return;
            }
        }
        V += vertices;
        I += mesh.indexCount;
    }
    // Closes the last draw at the end of the store; an empty store gives one draw with nothing in
    // it.
    const uint16_t d = info.drawCount++;
    info.cutParticle[d] = uint32_t(n);
    info.cutVertex[d] = uint32_t(V);
    info.cutIndex[d] = uint32_t(I);
}

// Writes vertices and indices for particles up to the last cut, each as a transformed copy of its
// mesh. The buffers are filled front to back by moving pointers, so the order of the writes is the
// layout.
void ParticleSystemRenderer::FillMeshParticles(ParticleGeometryJobData& job)
{
    const MeshParticleDrawInfo& info = job.meshInfo;
    const ParticleGeometryConstants& k = job.constants;
    const ParticleStore& store = *job.reference.store;
    const ParticleRenderArrays& arrays = job.arrays;
    const Vector3f pivot = job.settings.pivot;
    const uint32_t mask = info.normalTangentMask;
    if (mask != 0 && mask != 2 && mask != 130)
    {
        MIREL_LOG_ERROR("Invalid normalTangentMask");
        return;
    }
    const bool normals = mask != 0, tangents = mask == 130;
    const bool sheet = arrays.frames != nullptr;
    auto* vertexOut = static_cast<uint8_t*>(job.output.vertices);
    uint16_t* indexOut = job.output.indices;
    if (vertexOut == nullptr || info.drawCount == 0)
        return;
    // Bounded by the cuts, the attribute arrays and the store, whichever ends first.
    const size_t last =
        std::min<size_t>(info.cutParticle[info.drawCount - 1], std::min(arrays.count, store.GetParticleCount()));
    uint32_t draw = 0, drawVertices = 0;
    const uint32_t tilesX = std::max<uint32_t>(k.sheetTilesX, 1);
    for (size_t i = 0; i < last; ++i)
    {
        // Passing a cut starts the next draw, whose indices count from zero again.
        while (draw < info.drawCount && i >= info.cutParticle[draw])
        {
            ++draw;
            drawVertices = 0;
        }
        const MeshParticleSource& source = info.meshes[MeshOfParticle(store, i, info.meshCount)];
        if (source.data == nullptr)
            continue;
        const VertexData& vd = source.data->vertexData;
        const uint32_t vertexCount = vd.GetVertexCount();
        const float s = arrays.sizes[i];
        const ColorRGBA32 c = arrays.colors[i];
        // Added to each mesh vertex before W, so it turns and scales along with the mesh.
        const Vector3f offset(pivot.x * s, -pivot.z * s, pivot.y * s);
        Quaternionf q;
        if (store.uses3DRotation)
            q = EulerToQuaternion(Vector3f(store.rotation[0][i], store.rotation[1][i], store.rotation[2][i]));
        else
        {
            // A missing or nearly zero axis is replaced by the y axis, so the quaternion below
            // keeps unit length.
            Vector3f axis = store.usesAxisOfRotation ? store.axisOfRotation[i] : Vector3f(0, 1, 0);
            const float length = Magnitude(axis);
            axis = length > 1e-5f ? axis / length : Vector3f(0, 1, 0);
            // A quaternion holds the sine and cosine of half the angle.
            const float half = store.rotation[2][i] * 0.5f;
            const float sh = std::sin(half);
            q = Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half));
        }
        Matrix4x4f R;
        QuaternionToMatrix(q, R);
        const Basis rotation = Basis::RotationOf(R);
        Vector3f scale = k.particleScale * s;
        if (!k.localSpace)
            scale = Vector3f(scale.x * k.particleScale.x, scale.y * k.particleScale.y, scale.z * k.particleScale.z);
        // Scales first and rotates second. Normals and tangents use rotation alone, so the size
        // does not change their length.
        const Basis W = rotation * Diagonal(scale.x, scale.y, scale.z);
        const Vector3f position = store.position[i];

        const MeshChannel positions = ChannelOf(vd, kShaderChannelVertex, 3, kChannelFormatFloat);
        const MeshChannel meshNormals = ChannelOf(vd, kShaderChannelNormal, 3, kChannelFormatFloat);
        const MeshChannel meshTangents = ChannelOf(vd, kShaderChannelTangent, 4, kChannelFormatFloat);
        const MeshChannel meshColors = ChannelOf(vd, kShaderChannelColor, 4, kChannelFormatColor);
        MeshChannel uvs[4];
        for (int ch = 0; ch < 4; ++ch)
            uvs[ch] = ChannelOf(vd, kShaderChannelTexCoord0 + ch, 1, kChannelFormatFloat);
        float G = 0.0f;
        uint32_t F = 0;
        if (sheet)
        {
            // The same split as in CornersOf: F is the whole frame and G - F the blend towards the
            // next.
            G = k.sheetFrameCount * arrays.frames[i];
            F = G > 0.0f ? uint32_t(G) : 0u;
        }
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // Copies one attribute and moves on by its size, with no padding. The calls below run
            // in the order position, normal, colour, texture coordinates, tangent.
            auto put = [&](const void* value, size_t bytes) {
                std::memcpy(vertexOut, value, bytes);
                vertexOut += bytes;
            };
            Vector3f local(0, 0, 0);
            if (positions.data != nullptr)
                local = Vector3f(ReadAt<float>(positions, v, 0), ReadAt<float>(positions, v, 1),
                                 ReadAt<float>(positions, v, 2));
            const Vector3f p = W * (local + offset) + position;
            put(&p, sizeof(p));
            if (normals)
            {
                Vector3f normal(0, 0, 0);
                if (meshNormals.data != nullptr)
                    normal = rotation * Vector3f(ReadAt<float>(meshNormals, v, 0), ReadAt<float>(meshNormals, v, 1),
                                                 ReadAt<float>(meshNormals, v, 2));
                put(&normal, sizeof(normal));
            }
            // White for a mesh without colours, which leaves the particle colour unchanged.
            uint8_t meshColor[4] = {255, 255, 255, 255};
            if (meshColors.data != nullptr)
                std::memcpy(meshColor, meshColors.data + size_t(v) * meshColors.stride, 4);
            // Adding 1 makes 255 a true one: 256 * 200 >> 8 stays 200, while a mesh value of 127
            // gives 128 * 200 >> 8 = 100.
            const uint8_t color[4] = {uint8_t(((meshColor[0] + 1) * c.r) >> 8),
                                      uint8_t(((meshColor[1] + 1) * c.g) >> 8),
                                      uint8_t(((meshColor[2] + 1) * c.b) >> 8),
                                      uint8_t(((meshColor[3] + 1) * c.a) >> 8)};
            put(color, 4);
            for (uint32_t ch = 0; ch < info.uvChannelCount; ++ch)
            {
                // Components the mesh lacks stay zero, since the shared layout may be wider than
                // this mesh's channel.
                float values[4] = {0, 0, 0, 0};
                const MeshChannel& uv = uvs[ch];
                const uint32_t dimension = uv.data != nullptr ? std::min<uint32_t>(uv.dimension, 4) : 0;
                for (uint32_t d = 0; d < dimension; ++d)
                    values[d] = ReadAt<float>(uv, v, d);
                if (sheet)
                {
                    // Shrinks the mesh's own coordinates into the tile of frame F. On 4 by 2
                    // tiles, frame 5 and (0.5, 0.5) give u = 0.125 + 0.25 = 0.375 and v = 0.25 + 0
                    // = 0.25.
                    values[0] = k.sheetInvTilesX * values[0] + k.sheetInvTilesX * float(F % tilesX);
                    values[1] =
                        k.sheetInvTilesY * values[1] + (1.0f - k.sheetInvTilesY - k.sheetInvTilesY * float(F / tilesX));
                    // The blend goes out in the third component, and just for meshes whose own
                    // channel has one.
                    if (dimension >= 3)
                        values[2] = G - float(F);
                }
                // Writes the shared width and not the mesh's own, which keeps the stride equal for
                // all meshes.
                put(values, sizeof(float) * info.uvOutputDimensions[ch]);
            }
            if (tangents)
            {
                float tangent[4] = {0, 0, 0, 0};
                if (meshTangents.data != nullptr)
                {
                    const Vector3f t =
                        rotation * Vector3f(ReadAt<float>(meshTangents, v, 0), ReadAt<float>(meshTangents, v, 1),
                                            ReadAt<float>(meshTangents, v, 2));
                    tangent[0] = t.x;
                    tangent[1] = t.y;
                    tangent[2] = t.z;
                    // The fourth component is not part of the direction, so it is copied without
                    // rotation.
                    tangent[3] = ReadAt<float>(meshTangents, v, 3);
                }
                put(tangent, sizeof(tangent));
            }
        }
        // Mesh indices are shifted by the vertices already written in this draw. They are stored
        // in 16 bits, which the cuts by vertex count are there to respect.
        if (indexOut != nullptr)
            for (uint32_t t = 0; t < source.indexCount; ++t)
                *indexOut++ = uint16_t(source.indices[t] + drawVertices);
        // Counted even without an index buffer, and reset at the next cut.
        drawVertices += vertexCount;
    }
}

// ---- the job ------------------------------------------------------------------------------------

void ParticleSystemRenderer::GeometryJob(GeometryJobData* record)
{
    // The job owns its data from here on, and each path ends in Destroy.
    auto* job = static_cast<ParticleGeometryJobData*>(record->userData);
    const GeometryJobOutput& output = job->output;
    // Indices without vertices ask for the shared quad list, which needs no particles;
    // output.indexSize is used as the number of indices.
    if (output.vertices == nullptr && output.indices != nullptr)
        WriteQuadIndices(output.indices, output.indexSize);
    else if (output.vertices != nullptr && job->reference.store != nullptr)
    {
        // Has to run before either writer, as it fills the attribute arrays, sorts the store and
        // completes the constants they read.
        PrepareGeometry(job->reference.modules, job->arrays, *job->reference.store, job->constants, job->settings);
        if (job->meshInfo.meshCount > 0)
            FillMeshParticles(*job);
        else
            FillBillboardVertices(*job->reference.store, job->arrays, job->constants, job->settings, output.vertices);
    }
    // Also reached when nothing was written, so the references and memory are given back in that
    // case too. The record's userData is invalid afterwards.
    ParticleGeometryJobData::Destroy(job);
}
