#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

// Bakes a world matrix into copies of vertices, for dynamic and sprite batching. Plain functions
// over caller-owned memory; any thread. Destinations must not overlap sources.

enum TransformVerticesFlags : uint32_t
{
    // No source normal: write the matrix's 3x3 times (0, 0, 1).
    kTransformAddNormal = 1,
    // Write a white 32-bit colour.
    kTransformAddColor = 2,
    // Write a zero two-float texture coordinate.
    kTransformAddTexCoord = 4,
    // No source tangent: write (the matrix's first column, 1).
    kTransformAddTangent = 8,
    // Normals go through the inverse transpose of the 3x3 (non-uniform scale).
    kTransformInverseTransposeNormals = 0x10,
};

// Writes, per vertex and packed: matrix x position (3 floats); the normal (3x3 or its inverse
// transpose times it) when normalOffset is not -1; the flags' additions; copyBytes / 4 words
// from copySource (advancing by copyStride); the tangent (3x3 times xyz, w kept) when
// tangentOffset is not -1. Nothing is normalised. Returns the bytes written.
size_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const void* source,
                         int normalOffset, int tangentOffset, uint32_t sourceStride, const void* copySource,
                         uint32_t copyBytes, uint32_t copyStride, uint32_t flags);

// Sprite vertices (position, then a two-float texture coordinate; 20 bytes each) to position,
// [normal = -third column], colour, texture coordinate, [tangent = (first column, -1)]: 24, 36 or
// 52 bytes a vertex (40 with a tangent and no normal). Returns the bytes written.
size_t TransformSpriteVertices(void* destination, const Matrix4x4f& matrix, size_t sourceBytes, const void* source,
                               uint32_t color, bool withNormals, bool withTangents);
