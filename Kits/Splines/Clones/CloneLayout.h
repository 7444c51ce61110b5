#pragma once

#include "Kits/Splines/Clones/CloneRecords.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Collider.h"

#include <cstdint>

// What the clone and scatter layers share: the start, middle and end pieces counted and laid one
// after another along a distance with a deform of the caller's, the repeat count that fills a
// length, a drape of built vertices onto one collider, the bounded density draw, the scroll wrap
// and the help page. Main thread.
namespace Kits::Splines::Clones
{
using Mirel::ScriptRuntime::Ref;
using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;
using FloatArray = Mirel::ScriptRuntime::ManagedArray<float>;

// One piece as a layer lays it: `active` when on and set; scale and offset already combined.
struct PieceSpec
{
    bool active = false;
    ClonePiece* piece = nullptr;
    MirelEngine::Vector3 scale{1.0f, 1.0f, 1.0f};
    MirelEngine::Vector3 offset{};
};

struct PieceLayout
{
    PieceSpec start, middle, end;
    int32_t repeatCount = 0;
    int32_t axis = 0;
    // After the start piece, between middle copies and before the end piece, already scaled.
    float startGap = 0.0f, middleGap = 0.0f, endGap = 0.0f;
};

float AxisOf(const MirelEngine::Vector3& v, int32_t axis);

// Vertex and index totals: the start and end pieces once, the middle `repeatCount` times.
void CountPieces(const PieceLayout& layout, int32_t& vertexTotal, int32_t& indexTotal);

// The middle copies that fill `length` with steps of `step`: 0 for a zero, negative or
// non-finite quotient, and no more than a loft mesh could hold.
int32_t FillCount(float length, float step);

// The output triangles of each piece's sub-mesh records, sized for the layout.
void SizeRecordOutputs(const PieceLayout& layout);

// Writes the pieces' vertices, UVs and triangles. Triangles go to `tris` in piece order when it is
// given, else into the pieces' sub-mesh records; indices are offset by `vertexBase` and the
// vertices written before the copy.
template <class Deform>
void LayOutPieces(const PieceLayout& layout, int32_t vertexBase, PointArray& verts, UVArray& uvs, IndexArray* tris,
                  Deform&& deform);

// The sub-mesh record at i over the start, middle and end records in turn (the runtime's list
// range error past the last one).
Ref<IndexArray> RecordTriangles(const PieceLayout& layout, bool startOn, bool middleOn, int32_t i);

// Drapes vertices onto a collider. The heights above `lowest` are taken, and the last heights
// zeroed, only when the vertex count changes; a missed ray gives the vertex its last height.
struct Drape
{
    Ref<FloatArray>* baseHeights;
    Ref<FloatArray>* lastHeights;
    float lowest;
    float rayHeight, rayLength, heightOffset;
    // Clamped to 0..1.
    float weight;
};
void PrepareDrape(const Drape& drape, PointArray& verts);
void DrapeOnto(const Drape& drape, PointArray& verts, const Ref<MirelEngine::Collider>& collider,
               const MirelEngine::Matrix4x4& toWorld);
// The least y (an empty array is the runtime's index error).
float LowestY(PointArray& verts);

// A draw from a density curve: pairs (x, y) until y falls below the curve at x. A curve that is
// nowhere above 0 would never end the draw: after kMaxDensityTries pairs a uniform value is taken.
constexpr int32_t kMaxDensityTries = 100;
float DensityDraw(const Ref<MirelEngine::AnimationCurve>& curve);
// x - floor(x).
float RepeatOne(float x);

// Opens the kit's documentation page of a layer.
void OpenHelp(const char* page);
constexpr const char* kHelpAddress = "https://mirel.example/kits/splines/help?page=";

template <class Deform>
void LayOutPieces(const PieceLayout& layout, int32_t vertexBase, PointArray& verts, UVArray& uvs, IndexArray* tris,
                  Deform&& deform)
{
    int32_t n = 0;
    int32_t written = 0;
    const auto copy = [&](const PieceSpec& spec, float d) {
        ClonePiece& piece = *spec.piece;
        PointArray& source = *piece.vertices;
        UVArray& sourceUVs = *piece.uvs;
        const int32_t count = source.GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            verts[n + i] = deform(source[i], spec.scale, spec.offset, d);
            uvs[n + i] = sourceUVs[i];
        }
        const int32_t base = vertexBase + n;
        if (tris != nullptr)
        {
            for (int32_t index : *piece.triangles)
                (*tris)[written++] = base + index;
        }
        else
        {
            for (int32_t r = 0; r < piece.subMeshes->Count(); ++r)
            {
                CloneSubMesh& record = *(*piece.subMeshes)[r];
                for (int32_t index : *record.sourceTriangles)
                    (*record.outputTriangles)[record.writePosition++] = base + index;
            }
        }
        n += count;
    };
    for (const PieceSpec* spec : {&layout.start, &layout.middle, &layout.end})
        if (spec->active)
            for (int32_t r = 0; r < spec->piece->subMeshes->Count(); ++r)
                (*spec->piece->subMeshes)[r]->writePosition = 0;

    const int32_t a = layout.axis;
    float d = 0.0f;
    if (layout.start.active)
    {
        const MirelEngine::Bounds& b = layout.start.piece->bounds;
        const float s = AxisOf(layout.start.scale, a);
        d = -AxisOf(b.BoundsGetMin(), a) * s;
        copy(layout.start, d);
        d += AxisOf(b.BoundsGetMax(), a) * s + layout.startGap;
    }
    if (layout.middle.active)
    {
        const MirelEngine::Bounds& b = layout.middle.piece->bounds;
        const float s = AxisOf(layout.middle.scale, a);
        const float w = AxisOf(b.BoundsGetSize(), a) * s;
        const float g = layout.middleGap;
        d -= AxisOf(b.BoundsGetMin(), a) * s;
        for (int32_t r = 0; r < layout.repeatCount; ++r)
        {
            copy(layout.middle, d);
            d += w + g;
        }
        d = d - g + AxisOf(b.BoundsGetMax(), a) * s - w;
    }
    if (layout.end.active)
    {
        const MirelEngine::Bounds& b = layout.end.piece->bounds;
        copy(layout.end, d - AxisOf(b.BoundsGetMin(), a) * AxisOf(layout.end.scale, a) + layout.endGap);
    }
}

} // namespace Kits::Splines::Clones
