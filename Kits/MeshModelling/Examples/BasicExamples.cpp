/*
 * Two small components driven by the engine's Start and Update calls. The camera takes its orbit
 * radius from its starting position, then turns its own rotation a little per frame and derives
 * its position from that rotation and the radius, so it keeps facing the world origin. The cube
 * example does its work once, in Start: it builds a cube, gives the vertices of a position group
 * one shared hue, and hands the colours back to the mesh.
 */
#include "Kits/MeshModelling/Examples/BasicExamples.h"

#include "Kits/MeshModelling/ColorConversion.h"
#include "Kits/MeshModelling/Operations/ShapeBuilder.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cmath>

namespace Kits::MeshModelling
{
namespace ME = MirelEngine;

namespace
{
float Axis(const char* name)
{
    return ME::Input::GetAxis(Ref<System::String>(System::String::New(name)));
}
} // namespace

void OrbitCameraExample::Start()
{
    // The radius is the starting distance from the origin. It is clamped only when scrolling, so a
    // camera placed at 50 stays there until the first scroll.
    orbitDistance = ME::Vector3MagnitudeStatic(get_transform()->get_position());
}

void OrbitCameraExample::Update()
{
    Ref<ME::Transform> transform = get_transform();
    // The angles are read back from the transform, so no separate yaw or pitch total has to be
    // kept in step.
    const ME::Vector3 euler = transform->get_localRotation().QuaternionGetEulerAngles();
    float yaw = 0.0f;
    float pitch = 0.0f;
    if (ME::Input::GetMouseButton(0))
    {
        const float ax = Axis(kPointerXAxis);
        const float ay = Axis(kPointerYAxis);
        // The last drag direction keeps the drift going; a still pointer stops it.
        const float length = std::sqrt(ax * ax + ay * ay);
        // A movement of (3, 4) has length 5 and stores (0.6, -0.8). The threshold keeps a zero
        // length out of the division.
        idleDirection = length > 1e-5f ? ME::Vector2{ax / length, -ay / length} : ME::Vector2{0.0f, 0.0f};
        yaw = ax * orbitSpeed;
        pitch = -ay * orbitSpeed;
    }
    else
    {
        const float dt = ME::Time::get_deltaTime();
        yaw = dt * idleSpeed * idleDirection.x;
        // The noise makes the vertical drift vary with time, while the horizontal drift stays
        // even.
        pitch = dt * ME::Mathf::PerlinNoise(ME::Time::get_time(), 0.0f) * idleSpeed * idleDirection.y;
    }
    const ME::Quaternion rotation = ME::QuaternionEuler(euler.x + pitch, euler.y + yaw, 0.0f);
    transform->set_localRotation(rotation);
    // Stepping back along the rotated z axis puts the origin straight ahead at orbitDistance.
    transform->set_position(rotation * ME::Vector3{0.0f, 0.0f, -orbitDistance});

    // Positive scroll moves closer: at distance 40, with dt 0.02, scroll 0.1 and zoomSpeed 0.8,
    // the change is -1.6; at distance 20 it is -0.8.
    const float scroll = Axis(kScrollAxis);
    if (scroll != 0.0f)
    {
        // The step shrinks with the distance, so zooming slows near the origin.
        orbitDistance += ME::Time::get_deltaTime() * scroll * (orbitDistance / -40.0f) * (zoomSpeed * 1000.0f);
        orbitDistance = std::clamp(orbitDistance, kMinDistance, kMaxDistance);
        // The position set above used the old distance, so it is set again for this frame.
        transform->set_position(rotation * ME::Vector3{0.0f, 0.0f, -orbitDistance});
    }
}

void RainbowCubeExample::Start()
{
    cube = ShapeBuilder::BuildCube(ME::Vector3{1.0f, 1.0f, 1.0f});
    Ref<VertexGroup::GroupArray> groups = cube->positionGroups;
    Ref<EditableMesh::ColorArray> colors = cube->vertexColors;
    // The loop below writes by vertex index, so the array needs exactly one entry per vertex.
    if (colors.IsNull() || colors->GetLength() != cube->VertexCount())
        colors = Ref<EditableMesh::ColorArray>(EditableMesh::ColorArray::New(cube->VertexCount()));
    const int32_t n = groups->GetLength();
    for (int32_t i = 0; i < n; ++i)
    {
        // With eight groups the hues run 0, 45, up to 315. Dividing by n stops short of 360, which
        // would repeat the red of 0.
        const ME::Color hue = ColorConversion::HsvToRgb(float(i) / float(n) * 360.0f, 1.0f, 1.0f);
        for (int32_t vertex : *(*groups)[i]->indices)
            (*colors)[vertex] = hue;
    }
    cube->SetVertexColors(colors);
    cube->RefreshMesh();
}
} // namespace Kits::MeshModelling
