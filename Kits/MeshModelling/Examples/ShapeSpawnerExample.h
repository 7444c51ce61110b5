#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// A run-time example of the modelling kit: a draggable window with a button per shape and one
// that clears the scene; a release of the pointer outside the window spawns the chosen shape at
// the clicked point with a random orientation and a rigid body, so that it falls.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

enum class SpawnShape : int32_t
{
    Prefab = 0,
    Cube = 1,
    Cylinder = 2,
    Pipe = 3,
};
MIREL_ENUM(SpawnShape, "Kits.MeshModelling", "SpawnShape")
MIREL_ENUM_VALUES(SpawnShape, {"Prefab", SpawnShape::Prefab}, {"Cube", SpawnShape::Cube},
                  {"Cylinder", SpawnShape::Cylinder}, {"Pipe", SpawnShape::Pipe})

class ShapeSpawnerExample final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShapeSpawnerExample, MirelEngine::MonoBehaviour, "Kits.MeshModelling",
                                    "ShapeSpawnerExample")
    using ObjectList = System::Collections::Generic::List<Ref<MirelEngine::GameObject>>;

    static constexpr const char* kWindowTitle = "Shapes";
    static constexpr const char* kClearText = "Clear";
    static constexpr const char* kHintText = "Click the scene to drop a shape";

    ShapeSpawnerExample() { spawnedObjects = Ref<ObjectList>(ObjectList::New()); }

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD(SpawnShape, selectedShape) = SpawnShape::Prefab;
    MIREL_FIELD(MirelEngine::Rect, windowRect) = MirelEngine::RectCtor(10.0f, 10.0f, 300.0f, 300.0f);
    MIREL_FIELD(Ref<ObjectList>, spawnedObjects);
    MIREL_FIELD(MirelEngine::Vector2, pointerPosition) = MirelEngine::Vector2{0.0f, 0.0f};

    void Start();
    void OnGUI();
    void DrawWindow(int32_t windowId);
    void Update();
    // The chosen shape as a new object, not yet placed; null for a value without a shape.
    Ref<MirelEngine::GameObject> MakeShape();
    void ClearSpawned();
    MIREL_METHOD(DrawWindow)
};
} // namespace Kits::MeshModelling
