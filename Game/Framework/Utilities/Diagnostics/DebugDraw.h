#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector3.h"

// Line shapes for the scene's debug view, drawn through the engine's debug lines (depth tested).
// Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class DebugDraw final : public System::Object
{
    MIREL_CLASS(DebugDraw, System::Object, "Tarnwell", "DebugDraw")

    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    // Two diagonals of a square of the size in the xy plane, centred on the position.
    static void Cross(const MirelEngine::Vector3& position, float size, const MirelEngine::Color& color,
                      float duration);
    // A line from each point to the next; nothing for fewer than two points.
    static void Polyline(Ref<PointArray> points, const MirelEngine::Color& color, float duration);
    MIREL_METHOD(Cross)
    MIREL_METHOD(Polyline)
};

} // namespace Tarnwell
