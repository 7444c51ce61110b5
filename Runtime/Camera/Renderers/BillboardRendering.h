#pragma once

// Camera-facing billboards: the per-view camera state their shaders read (a keyword and three
// built-in vectors), the per-billboard shader properties, and a batcher that groups queued
// billboards by description, fills their geometry in the device's geometry jobs into one dynamic
// chunk per group and draws each group with one indexed draw.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class RuntimeCallbackRegistry;
class ShaderKeywordSet;
class ShaderPropertySheet;
struct ShaderChannelBindings;

constexpr int32_t kMaxBillboardImages = 16;
// Position, first and second texture coordinate (the second widened to four floats).
constexpr uint32_t kBillboardChannelMask = 0x19;
constexpr uint32_t kBillboardVertexStride = 36;

// One billboard kind, shared by reference count with the geometry jobs that read it. The terrain's
// tree code owns whatever else a kind holds.
class BillboardData : public ThreadSharedObject
{
public:
    explicit BillboardData(MemoryLabel label);

    float size[3] = {1.0f, 1.0f, 1.0f};
    // Up to 16 rectangles (x, y, width, height) in the image atlas.
    dynamic_array<Vector4f> imageTexCoords;
    // The card's 2D corners and the triangles over them.
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;
};

// One queued billboard: its kind, world position and the caller's width, height, rotation and a
// fourth value (the terrain passes 0).
struct BillboardInstance
{
    BillboardData* data;
    Vector3f position;
    float params[4];
};

// The instances of one flush, shared by the holder and the flush's jobs.
struct BillboardBatch
{
    BillboardBatch();
    std::atomic<uint32_t> refCount {1};
    dynamic_array<BillboardInstance> instances;
};

struct BillboardBatchHolder
{
    BillboardBatch* batch = nullptr;
};

// The vertex of a billboard: (position, corner, (width, height, rotation, fourth)).
struct BillboardVertex
{
    Vector3f position;
    Vector2f corner;
    float params[4];
};
static_assert(sizeof(BillboardVertex) == kBillboardVertexStride);

// Sets or clears "BILLBOARD_FACE_CAMERA_POS" and stores the camera basis: "mirel_BillboardNormal",
// "mirel_BillboardTangent" and "mirel_BillboardCameraParams" (camera position, angle). The
// tangent is the world-to-camera matrix's z row crossed with world up (its x row when that cross
// vanishes), the normal world up crossed with the tangent, the angle in [0, 2 pi).
void SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins, bool faceCameraPosition,
                              const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);

// The billboard camera state of a pass that draws from another viewpoint: saved on construction,
// put back by Restore only when Set changed it.
class SavedBillboardState
{
public:
    SavedBillboardState(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins);
    void Set(bool faceCameraPosition, const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition);
    void Restore();

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Builtins;
    BuiltinShaderParamValues::Vector4 m_Saved[3];
    bool m_KeywordWasOn;
    bool m_Changed = false;
};

// "mirel_BillboardInfo" (image count, count / 2 pi, 0, 0), "mirel_BillboardSize" and one
// "mirel_BillboardImageTexCoordsN" per image (at most 16).
void SetBillboardShaderProperties(ShaderPropertySheet& sheet, const BillboardData& data);

// The most instances of one kind drawn by one draw: at most 65535, and no more than keep the
// group's vertices addressable by 16-bit indices from its first vertex.
uint32_t GetBillboardGroupLimit(uint32_t verticesPerBillboard);

// The geometry of instances [first, end) of a group that starts at groupStart: each instance's
// vertices, and its indices offset by its first vertex counted from the group's first instance.
void FillBillboardGeometry(BillboardVertex* vertices, uint16_t* indices, const BillboardData& data,
                           const BillboardInstance* instances, uint32_t groupStart, uint32_t first, uint32_t end);

// The process's holder: made by the module's start-up (order 1), freed at shut-down.
BillboardBatchHolder* GetBillboardBatchHolder();
void RegisterBillboardModule(RuntimeCallbackRegistry& registry);

// A new batch with room for expectedCount instances; the holder must be empty.
void BeginBillboardBatch(BillboardBatchHolder& holder, uint32_t expectedCount);
// False, and nothing queued, for a width or height not above 0 (or without a batch).
bool AddBillboard(BillboardBatchHolder& holder, BillboardData* data, const Vector3f& position, float width,
                  float height, float rotation, float fourth);
// Draws the batch, one chunk and one draw per group of one kind, with identity world matrix;
// releases the holder's reference and leaves it empty.
void FlushBillboardBatch(BillboardBatchHolder& holder, const ShaderChannelBindings& channels);
// One billboard at the origin of the device's current world matrix, without jobs; nothing for a
// width or height not above 0.
void DrawBillboard(const ShaderChannelBindings& channels, const BillboardData& data, float width, float height,
                   float rotation, float fourth);
// Drops one reference; the last frees the instances and the batch.
void ReleaseBillboardBatch(BillboardBatch* batch);
