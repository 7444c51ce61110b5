#include "Platform/PhysicsKit/Shape.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace PhysicsKit
{
using namespace detail;

namespace detail
{

const MaterialImpl* ShapeImpl::ResolveMaterial() const
{
    const PhysicsImpl& physics = actor->physics;
    if (material != nullptr && materialIndex < physics.materials.size() && physics.materials[materialIndex] == material)
        return material;
    return physics.DefaultMaterial();
}

void ShapeImpl::RebuildCollisionShape()
{
    delete collisionShape;
    switch (geometry.type)
    {
    case kGeometryCapsule:
        collisionShape = new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        break;
    case kGeometryBox:
    {
        btBoxShape* box = new btBoxShape(ToBullet(geometry.halfExtents));
        // Bullet's margin sits inside the box; a thin box keeps a margin that fits in it.
        const float smallest = std::min(geometry.halfExtents.x, std::min(geometry.halfExtents.y, geometry.halfExtents.z));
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
    default:
        return false;
    }
}

// Shape -------------------------------------------------------------------------------------------

namespace
{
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
    self.geometry = geometry;
    ActorCore& actor = *self.actor;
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
    default:
        extent = btVector3(geometry.radius, geometry.radius, geometry.radius);
        break;
    }
    extent *= inflation;
    const btVector3 centre = ToBullet(pose.p);
    return {FromBullet(centre - extent), FromBullet(centre + extent)};
}

} // namespace PhysicsKit
