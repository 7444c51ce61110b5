#pragma once

#include "Kits/Splines/Spline.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// A tube mesh built into its object's MeshFilter: straight along local z, or hung between a start
// and an end object on a two-knot curve whose handles follow their orientations. Round, box or D
// sections, periodic bulges, a thickness curve that can scroll, UVs, own normals, end caps and a
// MeshCollider update; it rebuilds once per frame after the end objects moved or turned.
// HoseAttachment puts another object on the hose at a fraction of its length. Main thread.
namespace MirelEngine
{
class AnimationCurve;
class GameObject;
class Mesh;
class MeshCollider;
} // namespace MirelEngine

namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class Hose : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Hose, MirelEngine::MonoBehaviour, "Kits.Splines", "Hose")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Kits/Hose">)
    using PointArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;
    using UVArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector2>;
    using IndexArray = Mirel::ScriptRuntime::ManagedArray<int32_t>;

    static constexpr int32_t kSectionRound = 0, kSectionBox = 1, kSectionD = 2;
    static constexpr const char* kHelpAddress = "https://mirel.example/kits/splines/help?page=hose";

    Hose();

    MIREL_FIELD(bool, dirty) = true;
    MIREL_FIELD(MirelEngine::Matrix4x4, buildFrame){};
    MIREL_FIELD(Ref<Spline>, spline);
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    MIREL_FIELD(Ref<PointArray>, vertices);
    MIREL_FIELD(Ref<UVArray>, uvs);
    MIREL_FIELD(Ref<IndexArray>, triangles);
    MIREL_FIELD(Ref<PointArray>, normals);
    MIREL_FIELD(bool, optimize) = false;
    MIREL_FIELD(bool, buildTangents) = false;
    MIREL_FIELD(bool, updateCollider) = false;
    MIREL_FIELD(bool, ownNormals) = false;
    MIREL_FIELD(bool, capEnds) = true;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, endObject);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, startObject);
    MIREL_FIELD(MirelEngine::Vector3, startOffset){};
    MIREL_FIELD(MirelEngine::Vector3, endOffset){};
    // Euler degrees.
    MIREL_FIELD(MirelEngine::Vector3, startRotation){};
    MIREL_FIELD(MirelEngine::Vector3, endRotation){};
    MIREL_FIELD(MirelEngine::Vector3, startScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(MirelEngine::Vector3, endScale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, straightLength) = 1.0f;
    // At least 3 are built.
    MIREL_FIELD(int32_t, segments) = 45;
    // 1 doubles the corners of a box without rounded corners.
    MIREL_FIELD(int32_t, hardBoxCorners) = 0;
    // kSectionRound, kSectionBox, any other value the D shape.
    MIREL_FIELD(int32_t, sectionType) = kSectionRound;
    MIREL_FIELD(float, roundDiameter) = 0.2f;
    MIREL_FIELD(int32_t, roundSides) = 8;
    MIREL_FIELD(float, roundRotation) = 0.0f;
    MIREL_FIELD(float, boxWidth) = 0.2f;
    MIREL_FIELD(float, boxHeight) = 0.2f;
    MIREL_FIELD(float, boxCornerRadius) = 0.0f;
    MIREL_FIELD(int32_t, boxCornerSteps) = 0;
    MIREL_FIELD(float, boxRotation) = 0.0f;
    // The flat side on +x, the half-round side on -x.
    MIREL_FIELD(float, dWidth) = 0.2f;
    MIREL_FIELD(float, dHeight) = 0.2f;
    MIREL_FIELD(float, dCornerRadius) = 0.0f;
    MIREL_FIELD(int32_t, dCornerSteps) = 0;
    MIREL_FIELD(int32_t, dRoundSteps) = 4;
    MIREL_FIELD(float, dRotation) = 0.0f;
    MIREL_FIELD(bool, makeUVs) = true;
    MIREL_FIELD(bool, bulge) = false;
    MIREL_FIELD(float, bulgeStart) = 0.1f;
    MIREL_FIELD(float, bulgeEnd) = 0.9f;
    MIREL_FIELD(int32_t, bulgeCount) = 5;
    MIREL_FIELD(float, bulgeAmount) = -0.2f;
    MIREL_FIELD(float, endHandleLength) = 10.0f;
    MIREL_FIELD(float, startHandleLength) = 10.0f;
    MIREL_FIELD(bool, thicknessCurveOn) = false;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, thicknessCurve);
    MIREL_FIELD(float, thicknessScale) = 1.0f;
    MIREL_FIELD(float, curveOffset) = 0.0f;
    // x along the length, y around the section.
    MIREL_FIELD(MirelEngine::Vector2, uvScale){1.0f, 1.0f};
    MIREL_FIELD(bool, scrollCurve) = false;
    MIREL_FIELD(float, scrollSpeed) = 0.0f;
    MIREL_FIELD(float, scrollMin) = -1.0f;
    MIREL_FIELD(float, scrollMax) = 2.0f;
    MIREL_FIELD(bool, autoRebuild) = true;
    MIREL_FIELD(bool, autoRebuildAlways) = false;
    MIREL_FIELD(bool, rebuildInLateUpdate) = false;
    MIREL_FIELD(MirelEngine::Vector3, lastStartPosition){};
    MIREL_FIELD(MirelEngine::Vector3, lastEndPosition){};
    MIREL_FIELD(MirelEngine::Vector3, lastStartAngles){};
    MIREL_FIELD(MirelEngine::Vector3, lastEndAngles){};
    // In the start object's space.
    MIREL_FIELD(MirelEngine::Vector3, upVector){0.0f, 1.0f, 0.0f};

    // The section, in the plane z = 0, closed by a last point equal to the first; v in y.
    MIREL_FIELD(Ref<PointArray>, sectionPoints);
    MIREL_FIELD(Ref<UVArray>, sectionV);
    MIREL_FIELD(Ref<PointArray>, sectionNormals);
    MIREL_FIELD(bool, rebuildSection) = true;
    MIREL_FIELD(int32_t, ringSize) = 0;
    MIREL_FIELD(int32_t, vertexCount) = 0;
    MIREL_FIELD(MirelEngine::Vector3, workingUp){0.0f, 1.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, twistAxis){};
    // Radians.
    MIREL_FIELD(float, twistAngle) = 0.0f;
    // The frame of the hose between end objects in the hose object's space.
    MIREL_FIELD(MirelEngine::Matrix4x4, hoseFrame){};
    MIREL_FIELD(Ref<MirelEngine::MeshCollider>, meshCollider);

    void Start() { PrepareMesh(); }
    // The section and the array sizes anew, then a build.
    void RebuildAll();
    // Nothing without a MeshFilter; a filter without a mesh gets a new one.
    void PrepareMesh();
    void BuildHose();
    void BuildSection();
    void SetEndObject(bool isEnd, const Ref<MirelEngine::GameObject>& object);
    void EnableAutoRebuild() { autoRebuild = true; }
    void DisableAutoRebuild() { autoRebuild = false; }
    void OpenHelp();
    MIREL_METHOD_ATTRIBUTES(OpenHelp, MirelEngine::ContextCommand<"Help">)
    MirelEngine::Vector3 GetWorldPoint(float fraction);
    MirelEngine::Matrix4x4 GetHoseFrame() const { return hoseFrame; }
    static float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
    // The radius factor of the ring at fraction F; 0 stands for no scaling.
    float RadiusFactor(float fraction);
    // One frame of dt seconds: the scroll, the end objects' watch and the automatic rebuild.
    void Advance(float dt);
    void Update();
    void LateUpdate();

private:
    void BuildSpline();
};

class HoseAttachment : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(HoseAttachment, MirelEngine::MonoBehaviour, "Kits.Splines", "HoseAttachment")

    HoseAttachment() = default;

    // 0 the start, 1 the end.
    MIREL_FIELD(float, fraction) = 0.0f;
    MIREL_FIELD(Ref<Hose>, hose);
    // In the object's own axes.
    MIREL_FIELD(MirelEngine::Vector3, offset){};
    MIREL_FIELD(MirelEngine::Vector3, rotation){};
    MIREL_FIELD(bool, useLateUpdate) = true;
    MIREL_FIELD(bool, alignRotation) = true;

    // Nothing without a live hose.
    void Place();
    void Update()
    {
        if (!useLateUpdate)
            Place();
    }
    void LateUpdate()
    {
        if (useLateUpdate)
            Place();
    }
};

} // namespace Kits::Splines
