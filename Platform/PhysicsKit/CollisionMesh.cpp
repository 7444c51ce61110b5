/*
 * Creates convex hulls and triangle meshes from cooked streams and height fields from a
 * description, and answers queries on them. A cooked stream passes through header and exact size
 * checks, then allocation, reading and content checks, and only then are derived data or the
 * Bullet tree built. A finished object joins its live list in the physics object last; dropping
 * its final reference takes it off that list and deletes it. The public classes are thin faces
 * that cast themselves to the Impl types holding the data.
 */
#include "Platform/PhysicsKit/CollisionMesh.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>
#include <cstring>

namespace PhysicsKit
{
using namespace detail;

namespace
{
// An empty array gives a default Bounds3; otherwise the box grows from the first vertex, so no
// sentinel extremes are needed.
Bounds3 BoundsOf(const btAlignedObjectArray<Vec3>& vertices)
{
    if (vertices.size() == 0)
        return {};
    btVector3 lo = ToBullet(vertices[0]);
    btVector3 hi = lo;
    for (int i = 1; i < vertices.size(); ++i)
    {
        lo.setMin(ToBullet(vertices[i]));
        hi.setMax(ToBullet(vertices[i]));
    }
    return {FromBullet(lo), FromBullet(hi)};
}

// Removal searches the list linearly and moves the last entry into the gap, so list order means
// nothing.
template <class T>
void Forget(PhysicsImpl& physics, btAlignedObjectArray<T*>& list, T* entry)
{
    std::lock_guard<std::mutex> lock(physics.meshLock);
    list.remove(entry);
}

template <class T>
void Remember(PhysicsImpl& physics, btAlignedObjectArray<T*>& list, T* entry)
{
    std::lock_guard<std::mutex> lock(physics.meshLock);
    list.push_back(entry);
}

// Reads exactly count bytes, or fails.
bool ReadExactly(InputData& stream, void* destination, uint64_t count)
{
    // The narrowing to 32 bits loses nothing for the callers here: they first match their sizes
    // against what remains of a stream whose length is itself 32-bit.
    return count == 0 || stream.read(destination, uint32_t(count)) == uint32_t(count);
}

bool AllFinite(const btAlignedObjectArray<Vec3>& vertices)
{
    for (int i = 0; i < vertices.size(); ++i)
    {
        if (!IsUsableMeshPoint(vertices[i].x, vertices[i].y, vertices[i].z))
            return false;
    }
    return true;
}

// The limit is wider than the indices, so a count of 65536 can be expressed and lets every 16-bit
// index through.
bool IndicesBelow(const btAlignedObjectArray<uint16_t>& indices, uint32_t limit)
{
    for (int i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= limit)
            return false;
    }
    return true;
}

// The header and the byte count the rest of the stream must hold exactly; false for foreign bytes.
bool ReadHeader(InputData& stream, uint32_t magic, CookedHeader& header, uint64_t& remaining)
{
    const uint32_t length = stream.getLength();
    const uint32_t position = stream.tell();
    // The position is compared first because the unsigned subtraction would wrap if it lay past
    // the end.
    if (position > length || length - position < sizeof(CookedHeader))
        return false;
    if (!ReadExactly(stream, &header, sizeof(CookedHeader)))
        return false;
    remaining = uint64_t(length) - position - sizeof(CookedHeader);
    return header.magic == magic && header.version == kCookedVersion;
}

void RefuseCookedData(const char* kind)
{
    PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::create%s: the cooked data is damaged or not the kit's.", kind);
}
} // namespace

namespace detail
{

// Turns into the scale's own axes, stretches there and turns back. With a quarter turn about z and
// a scale of (2, 1, 1), the doubling lands on y. The transpose serves as the inverse, which holds
// for a unit quaternion.
btMatrix3x3 MeshScaleMatrix(const MeshScale& scale)
{
    const btMatrix3x3 rotation(ToBullet(scale.rotation));
    const btMatrix3x3 diagonal(scale.scale.x, 0, 0, 0, scale.scale.y, 0, 0, 0, scale.scale.z);
    return rotation * diagonal * rotation.transpose();
}

// Needs vertices and triangles filled and every index in range, since it looks vertices up
// unchecked. Bounds are set in all cases; mass, inertia and centre stay zero when the surface
// encloses no usable volume. Mass is the volume, that is, a density of one.
void ConvexMeshImpl::ComputeDerived()
{
    bounds = BoundsOf(vertices);
    // Signed tetrahedra from the first vertex over every surface triangle: volume, centroid and
    // the second moments, which give the inertia tensor about the origin, then about the centre.
    mass = 0.0f;
    std::fill(std::begin(inertia), std::end(inertia), 0.0f);
    centre = {};
    // A closed solid needs at least four vertices and four triangles, hence twelve indices.
    if (vertices.size() < 4 || triangles.size() < 12)
        return;
    const btVector3 origin = ToBullet(vertices[0]);
    double volume = 0.0;
    double cx = 0.0, cy = 0.0, cz = 0.0;
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, yz = 0.0, zx = 0.0;
    for (int t = 0; t + 2 < triangles.size(); t += 3)
    {
        const btVector3 a = ToBullet(vertices[triangles[t]]) - origin;
        const btVector3 b = ToBullet(vertices[triangles[t + 1]]) - origin;
        const btVector3 c = ToBullet(vertices[triangles[t + 2]]) - origin;
        // Six times the tetrahedron's signed volume: the three unit axes give 1, for a volume of
        // 1/6. Triangles seen from behind count negative, so the parts outside the hull cancel.
        const double det = double(a.dot(b.cross(c)));
        volume += det;
        const btVector3 sum = a + b + c;
        cx += det * sum.x();
        cy += det * sum.y();
        cz += det * sum.z();
        // One entry of the second-moment sum for a tetrahedron with a corner at zero. For the unit
        // axes, moment(0, 0) is 1 + 1 = 2, and 2/120 gives the exact integral 1/60.
        auto moment = [&](int i, int j) {
            return double(a[i]) * a[j] + double(b[i]) * b[j] + double(c[i]) * c[j] + double(sum[i]) * sum[j];
        };
        xx += det * moment(0, 0);
        yy += det * moment(1, 1);
        zz += det * moment(2, 2);
        xy += det * moment(0, 1);
        yz += det * moment(1, 2);
        zx += det * moment(2, 0);
    }
    volume /= 6.0;
    // Written as a negation so that NaN is turned away too, along with flat hulls and those wound
    // inwards.
    if (!(volume > 1e-12))
        return;
    // A tetrahedron's centroid is sum/4 and its volume det/6, which makes the 24. With the unit
    // axes this is 1 / (24 * 1/6) = 1/4 on each axis.
    const double inv = 1.0 / (24.0 * volume);
    const double mx = cx * inv, my = cy * inv, mz = cz * inv;
    // Second moments about the first vertex (each integral over a tetrahedron is det/120 times the
    // moment sum), then moved to the centre of mass.
    const double k = 1.0 / 120.0;
    // Parallel axis shift: the unit tetrahedron's 1/60 less 1/6 * 1/16 leaves 1/160.
    const double sxx = xx * k - volume * mx * mx, syy = yy * k - volume * my * my, szz = zz * k - volume * mz * mz;
    const double sxy = xy * k - volume * mx * my, syz = yz * k - volume * my * mz, szx = zx * k - volume * mz * mx;
    mass = float(volume);
    // The sums were taken relative to the first vertex, so its position is added back.
    centre = {float(mx + origin.x()), float(my + origin.y()), float(mz + origin.z())};
    // Each diagonal entry is the sum of the second moments along the other two axes; products
    // enter negated. The tensor is symmetric, so row or column order makes no difference.
    const float tensor[9] = {float(syy + szz), float(-sxy),      float(-szx),      float(-sxy),     float(sxx + szz),
                             float(-syz),      float(-szx),      float(-syz),      float(sxx + syy)};
    std::copy(std::begin(tensor), std::end(tensor), std::begin(inertia));
}

TriangleMeshImpl::~TriangleMeshImpl()
{
    // The tree was built over meshInterface, so it goes first.
    delete tree;
    delete meshInterface;
}

// Bullet reads the vertex and index arrays where they lie, so neither may be resized or freed
// while the tree lives. Both must be non-empty because their first elements are addressed;
// createTriangleMesh refuses zero counts before it gets here.
void TriangleMeshImpl::Build(bool quantized)
{
    bounds = BoundsOf(vertices);
    btIndexedMesh part;
    part.m_numTriangles = triangles.size() / 3;
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(&triangles[0]);
    part.m_triangleIndexStride = 3 * sizeof(uint16_t);
    part.m_numVertices = vertices.size();
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(&vertices[0]);
    part.m_vertexStride = sizeof(Vec3);
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    meshInterface = new btTriangleIndexVertexArray();
    // The type is passed again because addIndexedMesh overwrites the part's m_indexType with this
    // argument, whose default is 32-bit.
    meshInterface->addIndexedMesh(part, PHY_SHORT);
    tree = new btBvhTriangleMeshShape(meshInterface, quantized, true);
}

// The mesh leaves the live list before it is deleted, so the list never keeps a pointer to freed
// memory. The physics object is reached through the mesh, which also requires this order.
void ReleaseReference(ConvexMeshImpl* mesh)
{
    if (--mesh->count.references != 0)
        return;
    Forget(mesh->physics, mesh->physics.liveConvexMeshes, mesh);
    Delete(mesh);
}

void ReleaseReference(TriangleMeshImpl* mesh)
{
    if (--mesh->count.references != 0)
        return;
    Forget(mesh->physics, mesh->physics.liveTriangleMeshes, mesh);
    Delete(mesh);
}

void ReleaseReference(HeightFieldImpl* field)
{
    if (--field->count.references != 0)
        return;
    Forget(field->physics, field->physics.liveHeightFields, field);
    Delete(field);
}

} // namespace detail

// ConvexMesh --------------------------------------------------------------------------------------

uint32_t ConvexMesh::getNbVertices() const
{
    return uint32_t(static_cast<const ConvexMeshImpl*>(this)->vertices.size());
}

// Points into the mesh's own storage, so it is good only while the caller's reference keeps the
// mesh alive; null when there are no vertices.
const Vec3* ConvexMesh::getVertices() const
{
    const ConvexMeshImpl& self = *static_cast<const ConvexMeshImpl*>(this);
    return self.vertices.size() > 0 ? &self.vertices[0] : nullptr;
}

uint32_t ConvexMesh::getNbTriangles() const
{
    return uint32_t(static_cast<const ConvexMeshImpl*>(this)->triangles.size() / 3);
}

const uint16_t* ConvexMesh::getTriangles() const
{
    const ConvexMeshImpl& self = *static_cast<const ConvexMeshImpl*>(this);
    return self.triangles.size() > 0 ? &self.triangles[0] : nullptr;
}

// Inertia is a 3x3 tensor about the centre of mass, for a density of one; for another density,
// scale mass and inertia alike. A mass of zero means ComputeDerived found no usable volume.
void ConvexMesh::getMassInformation(float& mass, float (&inertia)[9], Vec3& centreOfMass) const
{
    const ConvexMeshImpl& self = *static_cast<const ConvexMeshImpl*>(this);
    mass = self.mass;
    std::copy(std::begin(self.inertia), std::end(self.inertia), std::begin(inertia));
    centreOfMass = self.centre;
}

Bounds3 ConvexMesh::getLocalBounds() const
{
    return static_cast<const ConvexMeshImpl*>(this)->bounds;
}

uint32_t ConvexMesh::getReferenceCount() const
{
    return static_cast<const ConvexMeshImpl*>(this)->count.references;
}

void ConvexMesh::release()
{
    ReleaseReference(static_cast<ConvexMeshImpl*>(this));
}

// TriangleMesh ------------------------------------------------------------------------------------

uint32_t TriangleMesh::getNbVertices() const
{
    return uint32_t(static_cast<const TriangleMeshImpl*>(this)->vertices.size());
}

const Vec3* TriangleMesh::getVertices() const
{
    const TriangleMeshImpl& self = *static_cast<const TriangleMeshImpl*>(this);
    return self.vertices.size() > 0 ? &self.vertices[0] : nullptr;
}

uint32_t TriangleMesh::getNbTriangles() const
{
    return uint32_t(static_cast<const TriangleMeshImpl*>(this)->triangles.size() / 3);
}

const uint16_t* TriangleMesh::getTriangles() const
{
    const TriangleMeshImpl& self = *static_cast<const TriangleMeshImpl*>(this);
    return self.triangles.size() > 0 ? &self.triangles[0] : nullptr;
}

uint16_t TriangleMesh::getTriangleMeshFlags() const
{
    return static_cast<const TriangleMeshImpl*>(this)->flags;
}

// One entry per stored triangle, each checked at creation to be below the header's
// inputTriangleCount.
const uint32_t* TriangleMesh::getTrianglesRemap() const
{
    const TriangleMeshImpl& self = *static_cast<const TriangleMeshImpl*>(this);
    return self.remap.size() > 0 ? &self.remap[0] : nullptr;
}

Bounds3 TriangleMesh::getLocalBounds() const
{
    return static_cast<const TriangleMeshImpl*>(this)->bounds;
}

uint32_t TriangleMesh::getReferenceCount() const
{
    return static_cast<const TriangleMeshImpl*>(this)->count.references;
}

// The pointer must not be used after the call that drops the last reference.
void TriangleMesh::release()
{
    ReleaseReference(static_cast<TriangleMeshImpl*>(this));
}

// HeightField -------------------------------------------------------------------------------------

bool HeightFieldDesc::isValid() const
{
    // The product is taken in 64 bits, as 65536 by 65536 would wrap to 0 in 32 and pass. The cap
    // of 67108864 samples admits 8192 by 8192 and keeps the later int sample counts in range.
    return nbRows >= 2 && nbColumns >= 2 && samples != nullptr && sampleStride >= sizeof(HeightFieldSample) &&
           uint64_t(nbRows) * nbColumns <= (1u << 26);
}

uint32_t HeightField::getNbRows() const
{
    return static_cast<const HeightFieldImpl*>(this)->rows;
}

uint32_t HeightField::getNbColumns() const
{
    return static_cast<const HeightFieldImpl*>(this)->columns;
}

// Returns the raw stored sample, unscaled. Outside the grid it gives 0, which a caller cannot tell
// from a real height of 0.
float HeightField::getHeight(uint32_t row, uint32_t column) const
{
    const HeightFieldImpl& self = *static_cast<const HeightFieldImpl*>(this);
    if (row >= self.rows || column >= self.columns)
        return 0.0f;
    return float(self.samples[int(row * self.columns + column)].height);
}

uint32_t HeightField::getReferenceCount() const
{
    return static_cast<const HeightFieldImpl*>(this)->count.references;
}

void HeightField::release()
{
    ReleaseReference(static_cast<HeightFieldImpl*>(this));
}

// The factory -------------------------------------------------------------------------------------

ConvexMesh* Physics::createConvexMesh(InputData& stream)
{
    PhysicsImpl& self = *static_cast<PhysicsImpl*>(this);
    CookedHeader header;
    uint64_t remaining = 0;
    // The counts must account for every remaining byte before anything is allocated, so a damaged
    // header cannot ask for more memory than the stream backs. Eight vertices and eleven triangles
    // need 96 + 68 bytes, the 66 index bytes being padded to 68.
    if (!ReadHeader(stream, kCookedConvexMagic, header, remaining) || header.flags != 0 || header.vertexCount == 0 ||
        header.vertexCount > kMaxHullVertices || header.triangleCount > 2 * kMaxHullVertices ||
        header.inputTriangleCount != 0 ||
        remaining != 12ull * header.vertexCount + Align4(6ull * header.triangleCount))
    {
        RefuseCookedData("ConvexMesh");
        return nullptr;
    }
    ConvexMeshImpl* mesh = New<ConvexMeshImpl>(self);
    mesh->vertices.resize(int(header.vertexCount));
    mesh->triangles.resize(int(header.triangleCount * 3));
    uint8_t padding[4];
    // A hull without triangles is accepted, so element 0 of the empty index array must not be
    // touched. Padding is read to advance the stream, but its contents are not checked.
    const bool read = ReadExactly(stream, &mesh->vertices[0], 12ull * header.vertexCount) &&
                      (header.triangleCount == 0 || ReadExactly(stream, &mesh->triangles[0], 6ull * header.triangleCount)) &&
                      ReadExactly(stream, padding, Align4(6ull * header.triangleCount) - 6ull * header.triangleCount);
    if (!read || !AllFinite(mesh->vertices) || !IndicesBelow(mesh->triangles, header.vertexCount))
    {
        // Deleted directly, not released: it has not joined the live list yet.
        Delete(mesh);
        RefuseCookedData("ConvexMesh");
        return nullptr;
    }
    // Must follow the index check above, as it indexes the vertices without one.
    mesh->ComputeDerived();
    Remember(self, self.liveConvexMeshes, mesh);
    return mesh;
}

TriangleMesh* Physics::createTriangleMesh(InputData& stream)
{
    PhysicsImpl& self = *static_cast<PhysicsImpl*>(this);
    CookedHeader header;
    uint64_t remaining = 0;
    const uint32_t knownFlags = kMeshFlipNormals | kMesh16BitIndices | kCookedQuantizedTree;
    // Unlike a hull, a mesh without triangles is refused. Four vertices and three triangles need
    // 48 + 20 + 12 bytes, the last being the remap. A quantized tree has its own, separate
    // triangle cap.
    if (!ReadHeader(stream, kCookedTriangleMagic, header, remaining) || (header.flags & ~knownFlags) != 0 ||
        header.vertexCount == 0 || header.vertexCount > kMaxMeshVertices || header.triangleCount == 0 ||
        ((header.flags & kCookedQuantizedTree) != 0 && header.triangleCount > kMaxQuantizedTriangles) ||
        remaining != 12ull * header.vertexCount + Align4(6ull * header.triangleCount) + 4ull * header.triangleCount)
    {
        RefuseCookedData("TriangleMesh");
        return nullptr;
    }
    TriangleMeshImpl* mesh = New<TriangleMeshImpl>(self);
    mesh->vertices.resize(int(header.vertexCount));
    mesh->triangles.resize(int(header.triangleCount * 3));
    mesh->remap.resize(int(header.triangleCount));
    uint8_t padding[4];
    bool valid = ReadExactly(stream, &mesh->vertices[0], 12ull * header.vertexCount) &&
                 ReadExactly(stream, &mesh->triangles[0], 6ull * header.triangleCount) &&
                 ReadExactly(stream, padding, Align4(6ull * header.triangleCount) - 6ull * header.triangleCount) &&
                 ReadExactly(stream, &mesh->remap[0], 4ull * header.triangleCount);
    valid = valid && AllFinite(mesh->vertices) && IndicesBelow(mesh->triangles, header.vertexCount);
    // With at least one triangle present, an inputTriangleCount of 0 fails here.
    for (int i = 0; valid && i < mesh->remap.size(); ++i)
        valid = mesh->remap[i] < header.inputTriangleCount;
    if (!valid)
    {
        Delete(mesh);
        RefuseCookedData("TriangleMesh");
        return nullptr;
    }
    // The quantized-tree bit steers Build alone and is not shown to callers of
    // getTriangleMeshFlags.
    mesh->flags = uint16_t(header.flags & (kMeshFlipNormals | kMesh16BitIndices));
    mesh->Build((header.flags & kCookedQuantizedTree) != 0);
    Remember(self, self.liveTriangleMeshes, mesh);
    return mesh;
}

HeightField* Physics::createHeightField(const HeightFieldDesc& desc)
{
    PhysicsImpl& self = *static_cast<PhysicsImpl*>(this);
    if (!desc.isValid())
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::createHeightField: invalid height field description");
        return nullptr;
    }
    HeightFieldImpl* field = New<HeightFieldImpl>(self);
    field->rows = desc.nbRows;
    field->columns = desc.nbColumns;
    // isValid has capped the product, so neither the multiplication nor the int overflows.
    const int count = int(desc.nbRows * desc.nbColumns);
    field->samples.resize(count);
    field->terrainHeights.resize(count);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(desc.samples);
    // Seeded the wrong way round so that the first sample replaces both; a valid description has
    // at least four.
    int16_t lo = INT16_MAX;
    int16_t hi = INT16_MIN;
    for (uint32_t row = 0; row < desc.nbRows; ++row)
    {
        for (uint32_t column = 0; column < desc.nbColumns; ++column)
        {
            // Samples are stored row by row, terrain heights column by column. With 3 rows and 4
            // columns, row 2, column 1 is sample 2 * 4 + 1 = 9 but terrain height 1 * 3 + 2 = 5.
            const uint32_t index = row * desc.nbColumns + column;
            HeightFieldSample sample;
            // Copied bytewise because the caller's stride may leave samples unaligned; the offset
            // is 64-bit because a large stride could overflow 32.
            std::memcpy(&sample, source + uint64_t(index) * desc.sampleStride, sizeof(sample));
            field->samples[int(index)] = sample;
            // Bullet's terrain walks x (rows) fastest.
            field->terrainHeights[int(column * desc.nbRows + row)] = sample.height;
            lo = std::min(lo, sample.height);
            hi = std::max(hi, sample.height);
        }
    }
    field->minimumHeight = lo;
    field->maximumHeight = hi;
    Remember(self, self.liveHeightFields, field);
    return field;
}

// Counts objects of all three kinds that still hold a reference; failed creations never enter the
// lists.
uint32_t Physics::getNbCollisionMeshes() const
{
    const PhysicsImpl& self = *static_cast<const PhysicsImpl*>(this);
    return uint32_t(self.liveConvexMeshes.size() + self.liveTriangleMeshes.size() + self.liveHeightFields.size());
}

} // namespace PhysicsKit
