#pragma once

#include "Platform/PhysicsKit/Cooking.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Collision data and cooked collision meshes made from engine meshes.

class Matrix4x4f;
class Mesh;

// Collision data from an engine mesh: its positions and one 16-bit triangle list over all its
// sub-meshes (strips turned into triangles), with equal positions welded into one vertex. False,
// with an error naming the mesh, for a mesh that keeps no readable copy, a sub-mesh without
// indices or one of another topology; false without a message for a mesh without vertices. A
// non-finite position is reported once and extraction goes on. remap[i] is vertex i's welded
// vertex. Main thread or the loading thread, for a mesh no other thread touches.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& triangles,
                              dynamic_array<int>& remap);

// Where a mesh comes from, for messages: the owner's scene path when the mesh was made for one
// object, the asset path (empty in a player) and the mesh's name.
core::string CollisionMeshContext(const Mesh& mesh);

// The name the messages give a sub-mesh topology.
const char* MeshTopologyName(int topology);

// Extracts, takes the vertices through the matrix's linear part when flags is not 0, and cooks a
// convex mesh (hull of at most 256 vertices) or a triangle mesh (flag 4: turned winding) into the
// stream. False when extraction or cooking fails.
bool CookMesh(const PhysicsKit::Cooking& cooking, Mesh& mesh, bool convex, const Matrix4x4f& transform, int flags,
              PhysicsKit::OutputStream& stream);
