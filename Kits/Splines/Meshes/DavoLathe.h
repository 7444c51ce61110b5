/*
 * Declares two components that turn their field values into meshes: DavoLathe works from a
 * SplineShape, DavoPageMesh from box dimensions and segment counts. In the lathe, SampleProfile
 * hands back a DavoShapeProfile, BuildMesh takes the mesh to fill, and the vertex, UV and index
 * lists are fields, so they outlive a single call. In the page mesh, the public build calls are
 * thin wrappers over one private Build.
 */
#pragma once

#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// The lathe: one spline of a shape sampled into a profile and swept around an axis into a
// surface of revolution, optionally scaled, twisted and bent by curves, rebuilt every frame while
// `update` is set; and the page mesh, a subdivided thin box whose faces and edges are separate
// sub-meshes. Main thread.
namespace MirelEngine
{
// Forward declarations are enough here because both types are held or passed through Ref. Code
// that calls their members has to include the full headers itself.
class AnimationCurve;
class Mesh;
} // namespace MirelEngine

namespace Kits::Splines
{

// The sampled profile: points and the running distance along them.
class DavoShapeProfile : public System::Object
{
    MIREL_CLASS(DavoShapeProfile, System::Object, "Kits.Splines", "DavoShapeProfile")
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using FloatList = System::Collections::Generic::List<float>;

    // Neither list gets an initial value, so a new profile holds empty references until lists are
    // assigned to it.
    MIREL_FIELD(Ref<PointList>, points);
    MIREL_FIELD(Ref<FloatList>, lengths);
};

class DavoLathe : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoLathe, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoLathe")
    using PointList = System::Collections::Generic::List<MirelEngine::Vector3>;
    using UVList = System::Collections::Generic::List<MirelEngine::Vector2>;
    using IndexList = System::Collections::Generic::List<int32_t>;
    static constexpr const char* kMeshName = "Lathe Mesh";
    // This limit concerns vertices, not indices: the index lists hold int32_t and would accept
    // larger values.
    static constexpr int32_t kMaxVertices = 65535;
    // One message covers two refusals, too many vertices and no segments. Its text promises that
    // the mesh is left as it was, so keep that true when changing the build.
    static constexpr const char* kTooBig = "Lathe needs more than 65535 vertices or has no segments; mesh not rebuilt";

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    // With the defaults the sweep is a full turn of 360 degrees in 8 segments, which is 45 degrees
    // per segment when divided evenly.
    MIREL_FIELD(float, degrees) = 360.0f;
    MIREL_FIELD(float, startAngle) = 0.0f;
    // The declaration puts no limit on this value, so 0 or a negative number can be stored and has
    // to be handled where the mesh is built.
    MIREL_FIELD(int32_t, segments) = 8;
    MIREL_FIELD(int32_t, axis) = 0;
    MIREL_FIELD(MirelEngine::Vector3, pivot){};
    MIREL_FIELD(bool, storedFlag) = true;
    MIREL_FIELD(int32_t, steps) = 8;
    MIREL_FIELD(bool, update) = true;
    MIREL_FIELD(bool, flip) = false;
    MIREL_FIELD(bool, doubleSided) = false;
    MIREL_FIELD(bool, buildTangents) = false;
    MIREL_FIELD(float, twist) = 0.0f;
    // Starts as an empty reference and, unlike the profile and scale curves, has no bool beside it
    // to switch it on.
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, twistCurve);
    MIREL_FIELD(bool, useProfileCurve) = false;
    MIREL_FIELD(float, profileAmount) = 1.0f;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, profileCurve);
    MIREL_FIELD(float, scaleAmount) = 1.0f;
    // Ones are the neutral value for a factor, so an untouched component keeps the size of its
    // shape.
    MIREL_FIELD(MirelEngine::Vector3, scale){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(bool, useScaleCurves) = false;
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleCurveX);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleCurveY);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleCurveZ);
    MIREL_FIELD(Ref<MirelEngine::AnimationCurve>, scaleAmountCurve);
    MIREL_FIELD(MirelEngine::Vector2, uvOffset){};
    MIREL_FIELD(MirelEngine::Vector2, uvScale){1.0f, 1.0f};
    MIREL_FIELD(float, uvRotate) = 0.0f;
    MIREL_FIELD(bool, alignTop) = false;
    MIREL_FIELD(Ref<MirelEngine::Mesh>, mesh);
    MIREL_FIELD(MirelEngine::Vector3, size){};
    MIREL_FIELD(MirelEngine::Vector3, min){};
    MIREL_FIELD(MirelEngine::Vector3, max){};
    MIREL_FIELD(Ref<DavoShapeProfile>, profile);
    MIREL_FIELD(MirelEngine::Vector3, topOffset){};
    MIREL_FIELD(Ref<PointList>, verts);
    MIREL_FIELD(Ref<UVList>, uvs);
    MIREL_FIELD(Ref<IndexList>, tris);
    MIREL_FIELD(Ref<IndexList>, backTris);
    MIREL_FIELD(Ref<PointList>, normals);

    // Declared here and defined elsewhere, whereas DavoPageMesh below takes the defaulted
    // constructor.
    DavoLathe();
    void Update();
    void BuildMesh(const Ref<MirelEngine::Mesh>& target);
    // The result comes back as a managed reference, separate from the `profile` field, which a
    // caller has to assign itself if it wants to keep the samples.
    Ref<DavoShapeProfile> SampleProfile(const Ref<SplineShape>& source, int32_t samples);

private:
    // 0 at the top of the profile, 1 at its bottom.
    float Height(float z) const;
};

class DavoPageMesh : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoPageMesh, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoPageMesh")
    using IndexList = System::Collections::Generic::List<int32_t>;

    MIREL_FIELD(float, width) = 1.0f;
    MIREL_FIELD(float, length) = 1.41f;
    MIREL_FIELD(float, height) = 0.1f;
    // At 10 by 10 segments a large face has 100 cells, about 0.1 by 0.141 units each with the
    // default width and length when divided evenly.
    MIREL_FIELD(int32_t, widthSegs) = 10;
    MIREL_FIELD(int32_t, lengthSegs) = 10;
    MIREL_FIELD(int32_t, heightSegs) = 1;
    MIREL_FIELD(bool, genUV) = true;
    MIREL_FIELD(float, uvRotate) = 0.0f;
    MIREL_FIELD(bool, pivotBase) = false;
    MIREL_FIELD(bool, pivotEdge) = true;
    MIREL_FIELD(bool, genTangents) = false;
    MIREL_FIELD(bool, optimize) = false;

    DavoPageMesh() = default;
    void Rebuild();
    void Reset() { Rebuild(); }
    // Differs from BuildPageFlat in nothing but the `rotated` flag, so a change to Build reaches
    // both forms.
    void BuildPage(const Ref<MirelEngine::Mesh>& target) { Build(target, true); }
    void BuildPageFlat(const Ref<MirelEngine::Mesh>& target) { Build(target, false); }
    // Static, so it works on the list it is given and cannot depend on the state of a component.
    static void AddQuad(const Ref<IndexList>& list, int32_t a, int32_t b, int32_t c, int32_t d);
    static int32_t LargestAxis(float x, float y, float z);

private:
    void Build(const Ref<MirelEngine::Mesh>& target, bool rotated);
};

} // namespace Kits::Splines
