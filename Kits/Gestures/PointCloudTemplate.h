#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// A drawn shape as the point-cloud recognizer stores it: the point type (a stroke number and a
// position), the template asset that keeps one shape's points in drawing order and the record of a
// template prepared for matching. Stroke numbers separate the strokes of a shape drawn in several.
// Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

struct PointCloudPoint
{
    MIREL_VALUE_TYPE(PointCloudPoint, "Kits.Gestures", "PointCloudPoint")
    MIREL_FIELD(int32_t, StrokeId) = 0;
    MIREL_FIELD(MirelEngine::Vector2, Position){};

    PointCloudPoint() = default;
    PointCloudPoint(int32_t strokeId, MirelEngine::Vector2 position) : StrokeId(strokeId), Position(position) {}
    PointCloudPoint(int32_t strokeId, float x, float y) : StrokeId(strokeId), Position(MirelEngine::Vector2{x, y}) {}
};

using PointCloudPointList = System::Collections::Generic::List<PointCloudPoint>;

// The template asset: one list of stroke ids and one of positions, index for index. Loaded from
// content or filled by AddPoint; Normalize then fits the shape into a box whose larger side is 1,
// centred on the origin, and records the box and the number of strokes.
class PointCloudTemplate : public MirelEngine::ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PointCloudTemplate, MirelEngine::ScriptableObject, "Kits.Gestures",
                                    "PointCloudTemplate")
    using StrokeIdList = System::Collections::Generic::List<int32_t>;
    using PositionList = System::Collections::Generic::List<MirelEngine::Vector2>;

    PointCloudTemplate()
    {
        strokeIds = StrokeIdList::New();
        positions = PositionList::New();
    }

    MIREL_FIELD(Ref<StrokeIdList>, strokeIds);
    MIREL_FIELD(Ref<PositionList>, positions);
    // The number of distinct stroke ids, as the last Normalize counted them.
    MIREL_FIELD(int32_t, strokeCount) = 0;
    // Width and height of the normalised shape; (0, 0) until Normalize and after Clear.
    MIREL_FIELD(MirelEngine::Vector2, normalizedSize){};

    void AddPoint(int32_t strokeId, MirelEngine::Vector2 position);
    void AddPoint(int32_t strokeId, float x, float y) { AddPoint(strokeId, MirelEngine::Vector2{x, y}); }
    void Clear();
    // Moves every position into the box whose larger side is 1, centred on (0, 0), keeping the
    // shape's proportions; records the box in normalizedSize and returns the stroke count. A shape
    // without extent (no points, or all on one spot) ends as points at the origin and a size of
    // (0, 0): there is nothing to scale, and its points must not become not-a-number.
    int32_t Normalize();
    // The pairs of the two lists: the shorter list's count.
    int32_t get_PointCount() const;
    int32_t GetStrokeId(int32_t index) const;
    MirelEngine::Vector2 GetPosition(int32_t index) const;
    int32_t get_StrokeCount() const { return strokeCount; }
    MirelEngine::Vector2 get_NormalizedSize() const { return normalizedSize; }
    float get_Width() const { return normalizedSize.x; }
    float get_Height() const { return normalizedSize.y; }
    MIREL_METHOD_SIG(AddPoint, void (PointCloudTemplate::*)(int32_t, MirelEngine::Vector2))
    MIREL_METHOD(Clear)
    MIREL_METHOD(Normalize)
    MIREL_METHOD(get_PointCount)
    MIREL_METHOD(GetStrokeId)
    MIREL_METHOD(GetPosition)
    MIREL_METHOD(get_StrokeCount)
    MIREL_METHOD(get_NormalizedSize)
    MIREL_METHOD(get_Width)
    MIREL_METHOD(get_Height)
};

// A template prepared for matching: the asset and its points normalised to the recognizer's count.
class NormalizedTemplate : public System::Object
{
    MIREL_CLASS(NormalizedTemplate, System::Object, "Kits.Gestures", "NormalizedTemplate")

    MIREL_FIELD(Ref<PointCloudTemplate>, Template);
    MIREL_FIELD(Ref<PointCloudPointList>, Points);
};

} // namespace Kits::Gestures
