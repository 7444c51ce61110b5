/*
 * Keeps a shape's settings and turns its geometry into the Bullet collision shape that stands for
 * it in the world. The public Shape methods cast themselves to ShapeImpl, reject unusable input
 * with a report and leave the old value in place, then store the new value and tell the actor or
 * scene when the change concerns them. Geometry changes also move the reference counts of meshes
 * and height fields, because the Bullet shapes point into that data instead of copying it, convex
 * hulls excepted. World bounds are computed from the geometry description alone, without touching
 * Bullet's shape.
 */
#include "Platform/PhysicsKit/Shape.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace PhysicsKit
{
using namespace detail;

namespace detail
{

// The stored pointer is compared with the table entry at the remembered index and never followed.
// A material that has left its slot, or whose slot now holds another one, therefore resolves to
// the default.
const MaterialImpl* ShapeImpl::ResolveMaterial() const
{
    const PhysicsImpl& physics = actor->physics;
    if (material != nullptr && materialIndex < physics.materials.size() && physics.materials[materialIndex] == material)
        return material;
    return physics.DefaultMaterial();
}

ShapeImpl::~ShapeImpl()
{
    // Order matters: the Bullet shapes go before the mesh reference, since they may point into the
    // mesh's data. An empty Geometry is a sphere, so the last call takes no new reference and only
    // drops the held one.
    ReleaseQueryProxy();
    ReleaseCollisionShape();
    HoldMeshOf(Geometry());
}

// Safe to repeat, as both pointers end up null. The outer shape goes first because a height
// field's compound refers to the terrain inside it, and Bullet's compound does not delete its
// children.
void ShapeImpl::ReleaseCollisionShape()
{
    delete collisionShape;
    delete innerShape;
    collisionShape = nullptr;
    innerShape = nullptr;
}

void ShapeImpl::HoldMeshOf(const Geometry& next)
{
    // Taken before the old one is dropped, so that the same mesh again never reaches zero.
    if (next.type == kGeometryConvexMesh && next.convexMesh != nullptr)
        ++static_cast<ConvexMeshImpl*>(next.convexMesh)->count.references;
    if (next.type == kGeometryTriangleMesh && next.triangleMesh != nullptr)
        ++static_cast<TriangleMeshImpl*>(next.triangleMesh)->count.references;
    if (next.type == kGeometryHeightField && next.heightField != nullptr)
        ++static_cast<HeightFieldImpl*>(next.heightField)->count.references;
    // The release goes by heldGeometry, the record of what was last counted, not by geometry, so
    // the two may differ for a moment while a caller swaps them.
    if (heldGeometry.type == kGeometryConvexMesh && heldGeometry.convexMesh != nullptr)
        ReleaseReference(static_cast<ConvexMeshImpl*>(heldGeometry.convexMesh));
    if (heldGeometry.type == kGeometryTriangleMesh && heldGeometry.triangleMesh != nullptr)
        ReleaseReference(static_cast<TriangleMeshImpl*>(heldGeometry.triangleMesh));
    if (heldGeometry.type == kGeometryHeightField && heldGeometry.heightField != nullptr)
        ReleaseReference(static_cast<HeightFieldImpl*>(heldGeometry.heightField));
    heldGeometry = next;
}

// Builds from the current geometry, which must already be valid: mesh pointers are followed
// unchecked. The old Bullet shape is deleted first, so an actor in the world has to be taken out
// before this call.
void ShapeImpl::RebuildCollisionShape()
{
    ReleaseCollisionShape();
    switch (geometry.type)
    {
    case kGeometryConvexMesh:
    {
        // Hulls are small (at most 256 points): each shape keeps its own scaled copy.
        const ConvexMeshImpl& mesh = *static_cast<const ConvexMeshImpl*>(geometry.convexMesh);
        const btMatrix3x3 scale = MeshScaleMatrix(geometry.meshScale);
        btConvexHullShape* hull = new btConvexHullShape();
        // The scale is baked into the points, so the hull itself carries no local scaling. Passing
        // false skips recomputing the box for each point; the single recalculation after the loop
        // is then required, or the hull would keep a stale box.
        for (int i = 0; i < mesh.vertices.size(); ++i)
            hull->addPoint(scale * ToBullet(mesh.vertices[i]), false);
        hull->recalcLocalAabb();
        collisionShape = hull;
        break;
    }
    case kGeometryTriangleMesh:
    {
        TriangleMeshImpl& mesh = *static_cast<TriangleMeshImpl*>(geometry.triangleMesh);
        // The tree is shared, not copied, and must outlive this wrapper. Only the scale factors
        // are passed on: isValid admits a rotation only with a uniform scale, where it changes
        // nothing.
        collisionShape = new btScaledBvhTriangleMeshShape(mesh.tree, ToBullet(geometry.meshScale.scale));
        break;
    }
    case kGeometryHeightField:
    {
        // Bullet centres its terrain on the middle of its box; the kit's field starts at the
        // shape's origin, so the terrain sits inside an offset compound.
        HeightFieldImpl& field = *static_cast<HeightFieldImpl*>(geometry.heightField);
        // Bullet splits every cell alike, so the first sample's tessellation bit speaks for all:
        // set, along (row, column) to (row + 1, column + 1), Bullet's flipped edges. Bullet's ray
        // path winds flipped cells facing down, so a ray against one looks at both sides.
        const bool flipped = field.samples.size() > 0 && (field.samples[0].materialIndex0 & 0x80) != 0;
        // Bullet keeps the pointer to the heights, so the field must stay alive as long as the
        // terrain. Heights go in raw, with y as the up axis (1), and the local scaling below
        // applies the three scales.
        btHeightfieldTerrainShape* terrain = new btHeightfieldTerrainShape(
            int(field.rows), int(field.columns), &field.terrainHeights[0], 1.0f, btScalar(field.minimumHeight),
            btScalar(field.maximumHeight), 1, PHY_SHORT, flipped);
        terrain->setLocalScaling(btVector3(geometry.rowScale, geometry.heightScale, geometry.columnScale));
        // With 5 rows at row scale 2 the x offset is 0.5 * 4 * 2 = 4, which moves Bullet's span of
        // -4 to 4 onto 0 to 8. Heights from -10 to 30 at scale 0.1 give a y offset of 1, so the
        // box spans -1 to 3.
        const btVector3 offset(0.5f * float(field.rows - 1) * geometry.rowScale,
                               0.5f * (float(field.minimumHeight) + float(field.maximumHeight)) * geometry.heightScale,
                               0.5f * float(field.columns - 1) * geometry.columnScale);
        btCompoundShape* placed = new btCompoundShape(false, 1);
        placed->addChildShape(btTransform(btQuaternion::getIdentity(), offset), terrain);
        innerShape = terrain;
        collisionShape = placed;
        break;
    }
    case kGeometryCapsule:
        // Bullet wants the full length of the cylinder without the caps, hence twice the half
        // height.
        collisionShape = new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        break;
    case kGeometryBox:
    {
        btBoxShape* box = new btBoxShape(ToBullet(geometry.halfExtents));
        // Bullet's margin sits inside the box; a thin box keeps a margin that fits in it.
        const float smallest = std::min(geometry.halfExtents.x, std::min(geometry.halfExtents.y, geometry.halfExtents.z));
        // A smallest half extent of 0.1 caps the margin at 0.02. Changing a box's margin leaves
        // its outer size as it was.
        if (box->getMargin() > 0.2f * smallest)
            box->setMargin(0.2f * smallest);
        collisionShape = box;
        break;
    }
    case kGeometrySphere:
    default:
        collisionShape = new btSphereShape(geometry.radius);
        break;
    }
    // Leads from a Bullet shape back to its ShapeImpl. For a height field the compound carries it,
    // not the terrain inside.
    collisionShape->setUserPointer(this);
}

} // namespace detail

// Geometry ---------------------------------------------------------------------------------------

bool Geometry::isValid() const
{
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    switch (type)
    {
    case kGeometrySphere:
        return positive(radius);
    case kGeometryCapsule:
        return positive(radius) && std::isfinite(halfHeight) && halfHeight >= 0.0f;
    case kGeometryBox:
        return positive(halfExtents.x) && positive(halfExtents.y) && positive(halfExtents.z);
    case kGeometryConvexMesh:
    case kGeometryTriangleMesh:
    {
        const Vec3& s = meshScale.scale;
        const Quat& q = meshScale.rotation;
        // Negative factors pass, so a mesh may be mirrored.
        auto nonZero = [](float v) { return std::isfinite(v) && v != 0.0f; };
        if (!nonZero(s.x) || !nonZero(s.y) || !nonZero(s.z) || !IsFinite(q))
            return false;
        if (type == kGeometryConvexMesh)
            return convexMesh != nullptr;
        // Bullet scales a triangle mesh along its own axes only.
        const bool unrotated = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f;
        // A scale of (2, 2, 2) is the same in every rotated frame, so its rotation can be ignored;
        // (1, 2, 1) with a rotation is refused. The comparisons are exact.
        return triangleMesh != nullptr && (unrotated || (s.x == s.y && s.y == s.z));
    }
    case kGeometryHeightField:
        return heightField != nullptr && positive(rowScale) && positive(columnScale) && std::isfinite(heightScale) &&
               heightScale != 0.0f;
    default:
        return false;
    }
}

// Shape -------------------------------------------------------------------------------------------

namespace
{
// The height scale may be negative, which swaps the ends: heights -10 to 30 at scale -0.1 give a =
// 1 and b = -3, so y runs from -3 to 1.
Bounds3 HeightFieldLocalBounds(const Geometry& geometry)
{
    const HeightFieldImpl& field = *static_cast<const HeightFieldImpl*>(geometry.heightField);
    const float a = float(field.minimumHeight) * geometry.heightScale;
    const float b = float(field.maximumHeight) * geometry.heightScale;
    return {{0.0f, std::min(a, b), 0.0f},
            {float(field.rows - 1) * geometry.rowScale, std::max(a, b), float(field.columns - 1) * geometry.columnScale}};
}

ShapeImpl& Impl(Shape& shape)
{
    return static_cast<ShapeImpl&>(shape);
}
const ShapeImpl& Impl(const Shape& shape)
{
    return static_cast<const ShapeImpl&>(shape);
}
} // namespace

GeometryType Shape::getGeometryType() const
{
    return Impl(*this).geometry.type;
}

const Geometry& Shape::getGeometry() const
{
    return Impl(*this).geometry;
}

void Shape::setGeometry(const Geometry& geometry)
{
    ShapeImpl& self = Impl(*this);
    if (geometry.type != self.geometry.type || !geometry.isValid())
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setGeometry: invalid geometry");
        return;
    }
    self.HoldMeshOf(geometry);
    self.geometry = geometry;
    ActorCore& actor = *self.actor;
    // The world must let go of the old Bullet shape before the rebuild deletes it.
    if (actor.inWorld)
        actor.RemoveFromWorld();
    self.RebuildCollisionShape();
    actor.ShapesChanged();
}

Transform Shape::getLocalPose() const
{
    return Impl(*this).localPose;
}

void Shape::setLocalPose(const Transform& pose)
{
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setLocalPose: pose is not valid.");
        return;
    }
    Impl(*this).localPose = pose;
    // The Bullet shape is not rebuilt, since the local pose is no part of it; the actor is told to
    // take up the new placement.
    Impl(*this).actor->ShapesChanged();
}

FilterData Shape::getSimulationFilterData() const
{
    return Impl(*this).simulationFilter;
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    Impl(*this).simulationFilter = data;
}

FilterData Shape::getQueryFilterData() const
{
    return Impl(*this).queryFilter;
}

void Shape::setQueryFilterData(const FilterData& data)
{
    Impl(*this).queryFilter = data;
}

void Shape::setMaterials(Material* const* materials, uint16_t count)
{
    ShapeImpl& self = Impl(*this);
    if (count == 0 || materials == nullptr)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setMaterials: at least one material is needed");
        return;
    }
    // Only the first entry counts. The index is remembered beside the pointer so that
    // ResolveMaterial can check the material later without following it.
    self.material = static_cast<MaterialImpl*>(materials[0]);
    self.materialIndex = self.material != nullptr ? self.material->getIndex() : 0;
}

uint16_t Shape::getNbMaterials() const
{
    return 1;
}

uint32_t Shape::getMaterials(Material** buffer, uint32_t bufferSize) const
{
    if (bufferSize == 0)
        return 0;
    // Reports the material in effect, so a shape set to null gives back the default one.
    buffer[0] = const_cast<MaterialImpl*>(Impl(*this).ResolveMaterial());
    return 1;
}

uint32_t Shape::getFlags() const
{
    return Impl(*this).flags;
}

void Shape::setFlag(ShapeFlag flag, bool value)
{
    const uint32_t flags = Impl(*this).flags;
    // Each single change passes the check in setFlags, so turning a solid into a trigger means
    // clearing kShapeSimulation first and setting kShapeTrigger second.
    setFlags(value ? (flags | flag) : (flags & ~uint32_t(flag)));
}

void Shape::setFlags(uint32_t flags)
{
    ShapeImpl& self = Impl(*this);
    if ((flags & kShapeTrigger) != 0 && (flags & kShapeSimulation) != 0)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setFlags: a trigger shape cannot take part in simulation as a solid.");
        return;
    }
    const bool wasSimulated = self.IsSimulated();
    self.flags = flags;
    if (self.actor->scene != nullptr)
        self.actor->scene->MarkQueriesStale();
    // The actor hears only of a change in whether the shape is simulated; other flag changes just
    // mark the scene's queries stale.
    if (wasSimulated != self.IsSimulated())
        self.actor->ShapesChanged();
}

float Shape::getContactOffset() const
{
    return Impl(*this).contactOffset;
}

void Shape::setContactOffset(float offset)
{
    ShapeImpl& self = Impl(*this);
    // Keeps restOffset below contactOffset. To raise both past the old contact offset, set the
    // contact offset first; to lower both below the old rest offset, set the rest offset first.
    // The finite test is needed because NaN would pass the comparison.
    if (!std::isfinite(offset) || offset <= self.restOffset)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setContactOffset: contactOffset should be positive, and greater than restOffset!");
        return;
    }
    self.contactOffset = offset;
}

float Shape::getRestOffset() const
{
    return Impl(*this).restOffset;
}

void Shape::setRestOffset(float offset)
{
    ShapeImpl& self = Impl(*this);
    if (!std::isfinite(offset) || offset >= self.contactOffset)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Shape::setRestOffset: restOffset should be less than contactOffset!");
        return;
    }
    self.restOffset = offset;
}

RigidActor* Shape::getActor() const
{
    return &Impl(*this).actor->facade;
}

uint64_t Shape::getCreationIndex() const
{
    return Impl(*this).creationIndex;
}

Bounds3 getGeometryWorldBounds(const Geometry& geometry, const Transform& pose, float inflation)
{
    const btMatrix3x3 basis(ToBullet(pose.q));
    btVector3 extent(0.0f, 0.0f, 0.0f);
    switch (geometry.type)
    {
    case kGeometryBox:
    {
        const btVector3 half = ToBullet(geometry.halfExtents);
        // Each world half size is the box's half extents weighted by the absolute values of one
        // matrix row. Half extents (2, 1, 1) turned 90 degrees about z give (1, 2, 1).
        for (int i = 0; i < 3; ++i)
            extent[i] = basis[i].absolute().dot(half);
        break;
    }
    case kGeometryCapsule:
    {
        // The cylinder's axis is the local x axis.
        const btVector3 axis = basis.getColumn(0).absolute() * geometry.halfHeight;
        extent = axis + btVector3(geometry.radius, geometry.radius, geometry.radius);
        break;
    }
    case kGeometryConvexMesh:
    case kGeometryTriangleMesh:
    case kGeometryHeightField:
    {
        // The local box through the mesh scale and the pose: its centre moves, its half size is
        // the absolute map of the half size.
        Bounds3 local;
        btMatrix3x3 linear = basis;
        if (geometry.type == kGeometryConvexMesh)
            local = geometry.convexMesh->getLocalBounds();
        else if (geometry.type == kGeometryTriangleMesh)
            local = geometry.triangleMesh->getLocalBounds();
        else
            local = HeightFieldLocalBounds(geometry);
        // A height field's local bounds already include its scales; applying meshScale as well
        // would be wrong.
        if (geometry.type != kGeometryHeightField)
            linear = basis * MeshScaleMatrix(geometry.meshScale);
        const btVector3 lo = ToBullet(local.minimum);
        const btVector3 hi = ToBullet(local.maximum);
        const btVector3 half = (hi - lo) * 0.5f;
        for (int i = 0; i < 3; ++i)
            extent[i] = linear[i].absolute().dot(half);
        extent *= inflation;
        // The local box need not be centred on the origin, so its centre goes through the matrix
        // too, and this case returns its own result. The absolute values above keep the extent
        // positive under mirrored scales.
        const btVector3 centre = ToBullet(pose.p) + linear * ((hi + lo) * 0.5f);
        return {FromBullet(centre - extent), FromBullet(centre + extent)};
    }
    default:
        extent = btVector3(geometry.radius, geometry.radius, geometry.radius);
        break;
    }
    extent *= inflation;
    const btVector3 centre = ToBullet(pose.p);
    return {FromBullet(centre - extent), FromBullet(centre + extent)};
}

} // namespace PhysicsKit
