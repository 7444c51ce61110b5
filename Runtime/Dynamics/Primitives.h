#pragma once

#include <cstdint>

// Ready-made game objects of the built-in shapes: sphere, capsule, cylinder, cube, plane and quad.

class GameObject;

// Ready-made game objects of the six built-in shapes: a mesh filter with the shape's built-in mesh
// ("New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx", "New-Plane.fbx",
// "Quad.fbx"), a collider that fits it and a mesh renderer with the default material. They live
// beside the colliders because this is the lowest library that sees meshes, renderers, materials,
// the built-in resources and the collider classes at once. Main thread.
enum class PrimitiveType : int32_t
{
    kSphere = 0,
    kCapsule = 1,
    kCylinder = 2,
    kCube = 3,
    kPlane = 4,
    kQuad = 5,
};

// A new active game object named after the shape ("Sphere", "Capsule", "Cylinder", "Cube", "Plane",
// "Quad") with a Transform, a MeshFilter, its collider (SphereCollider; CapsuleCollider of height 2
// for the capsule and the cylinder; BoxCollider; MeshCollider for the plane and the quad) and a
// MeshRenderer, in that order. A missing built-in mesh leaves the filter empty (the lookup logs
// it); the primitive is made all the same. Null, and nothing made, for a type outside 0 ... 5.
GameObject* CreatePrimitive(int32_t type);
