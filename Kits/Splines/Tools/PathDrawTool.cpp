/*
 * Turns mouse drags over colliders into spline objects. Update reads the input and casts a ray,
 * and Step uses the result to start, extend or end a stroke, with currentObject, currentShape and
 * currentSpline holding the one in progress. The path tool adds a loft cloned from a template that
 * follows the drawn shape, and the mesh tool has the shape build its own mesh. Each brings its own
 * CreatePathObject, ShapeChanged and Finish.
 */
#include "Kits/Splines/Tools/PathDrawTool.h"

#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/SplineKitInternal.h"
#include "Kits/Splines/SplineKnot.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <string>

namespace Kits::Splines
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

float Distance(ME::Vector3 a, ME::Vector3 b)
{
    return (a - b).Vector3Magnitude();
}

void RemoveLastKnot(const Ref<Spline>& spline)
{
    spline->knots->RemoveAt(spline->knots->Count() - 1);
}
} // namespace

void ShapeDrawTool::Update()
{
    const bool pressed = ME::Input::GetMouseButtonDown(0);
    // With no stroke running and no press there is nothing to do, so the camera lookup and the ray
    // cast are skipped.
    if (!drawing && !pressed)
        return;
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (camera.IsNull())
        SR::ThrowNullReference();
    ME::RaycastHit hit{};
    const bool found = ME::Physics::Raycast(camera->ScreenPointToRay(ME::Input::get_mousePosition()), hit);
    // The point means something only when found is true; Step does not read it otherwise.
    Step(pressed, ME::Input::GetMouseButtonUp(0), found, hit.get_point());
}

void ShapeDrawTool::Step(bool pressed, bool released, bool hit, ME::Vector3 hitPoint)
{
    if (!drawing)
    {
        // A press that hits nothing starts no stroke, and dragging onto a surface afterwards does
        // not either, since a new press is needed.
        if (!pressed || !hit)
            return;
        lastPoint = ME::Vector3{hitPoint.x, hitPoint.y + surfaceOffset, hitPoint.z};
        distanceSinceKnot = 0.0f;
        // CreatePathObject also sets currentShape and currentSpline, which the later steps rely
        // on.
        currentObject = CreatePathObject(lastPoint);
        drawing = true;
        StrokeStarted();
        return;
    }
    // Leaving the surface ends the stroke just as releasing the button does. The stroke then
    // finishes at lastPoint, the last point that was hit.
    if (released || !hit)
    {
        drawing = false;
        if (CanFinish())
            Finish(currentObject, lastPoint);
        else
            ME::Object::Destroy(Ref<ME::Object>(currentObject.Get()), 0.0f);
        // Cleared only after Finish, which still works on the current shape and spline.
        currentObject = nullptr;
        currentShape = nullptr;
        currentSpline = nullptr;
        StrokeEnded();
        return;
    }
    const ME::Vector3 p{hitPoint.x, hitPoint.y + surfaceOffset, hitPoint.z};
    distanceSinceKnot += Distance(lastPoint, p);
    // Knots are stored in the shape's local space, while p and the travelled distance are in world
    // space.
    const ME::Vector3 local = currentShape->get_transform()->InverseTransformPoint(p);
    // Strictly farther than the spacing; the excess carries over to the next knot.
    if (distanceSinceKnot > knotSpacing)
    {
        // With a spacing of 5 and 4.8 already travelled, a move of 0.5 makes 5.3: a knot is added
        // and 0.3 carries over. One call adds at most one knot, however long the move.
        currentSpline->AddKnot(local, ME::Vector3Zero(), ME::Vector3Zero());
        currentShape->AutoCurve();
        distanceSinceKnot -= knotSpacing;
    }
    else
    {
        // Between additions the last knot follows the pointer. ShapeChanged is held back while the
        // two starting knots are still within kClickDistance of each other, when there is hardly
        // any path to build from.
        const int32_t n = currentSpline->KnotCount();
        currentSpline->Knot(n - 1)->position = local;
        currentShape->AutoCurve();
        if ((n == 2 && Distance(currentSpline->Knot(0)->position, currentSpline->Knot(1)->position) > kClickDistance) ||
            n > 2)
            ShapeChanged();
    }
    lastPoint = p;
}

bool ShapeDrawTool::CanFinish() const
{
    // Only a two-knot stroke can be a mere click. If its ends are no farther apart than
    // kClickDistance, Step destroys the object instead of finishing it.
    if (currentSpline.IsNull() || currentSpline->KnotCount() != 2)
        return true;
    return Distance(currentSpline->Knot(0)->position, currentSpline->Knot(1)->position) > kClickDistance;
}

void ShapeDrawTool::TrimStroke(ME::Vector3 point, float lastTwo, float lastToFirst)
{
    const Ref<Spline>& spline = currentSpline;
    // Counts back from the end and reads the knot count on each call, so after a removal last(0)
    // is the new last knot.
    auto last = [&](int32_t back) { return spline->Knot(spline->KnotCount() - 1 - back)->position; };
    if (closeShapes)
    {
        // For shapes that always close: first drops a last knot crowding the one before it, then a
        // last knot crowding the first. The count tests keep at least two knots after the first
        // removal and one after the second.
        if (spline->KnotCount() > 2 && Distance(last(0), last(1)) < lastTwo)
            RemoveLastKnot(spline);
        if (spline->KnotCount() > 1 && Distance(last(0), spline->Knot(0)->position) < lastToFirst)
            RemoveLastKnot(spline);
        return;
    }
    const ME::Vector3 local = currentShape->get_transform()->InverseTransformPoint(point);
    // Here the stroke itself decides: ending near its start closes it. With knotSpacing 4 and
    // closeFactor 0.5, an end less than 2 from the first knot does so. The last knot is then
    // removed, because the closed spline already runs back to the first. The two limits passed in
    // are not used on this path.
    if (Distance(local, spline->Knot(0)->position) < knotSpacing * closeFactor)
    {
        spline->closed = true;
        currentShape->openOutline = false;
        RemoveLastKnot(spline);
    }
    else
        currentShape->openOutline = true;
}

void ShapeDrawTool::Finish(const Ref<ME::GameObject>&, ME::Vector3 point)
{
    TrimStroke(point, knotSpacing * 0.5f, knotSpacing * 0.5f);
    // Trimming may have removed a knot, so the curve is worked out again.
    currentShape->AutoCurve();
}

Ref<ME::GameObject> ShapeDrawTool::CreateShapeObject(ME::Vector3 point)
{
    // The number is used first and raised afterwards, so the object just named has objectCount -
    // 1, which PathDrawTool uses for its loft.
    const std::string name = get_gameObject()->get_name()->ToUTF8() + kNameSeparator + std::to_string(objectCount++);
    Ref<ME::GameObject> object(SR::New<ME::GameObject>(Text(name)));
    // Must come before the point is converted below, because the local coordinates depend on where
    // the object stands.
    object->get_transform()->set_position(get_transform()->get_position());
    Ref<SplineShape> shape = object->AddComponent<SplineShape>();
    shape->smoothness = smoothness;
    shape->defaultShape = false;
    Ref<Spline> spline = ResetFirstSpline(shape);
    spline->constantSpeed = splineOption;
    spline->subdivs = kSamplesPerSegment;
    shape->openOutline = true;
    const ME::Vector3 local = object->get_transform()->InverseTransformPoint(point);
    // Two equal points: the first stays where the stroke began, the second is the one Step drags
    // along.
    Ref<SplineShape::PointArray> points = SplineShape::PointArray::New(2);
    (*points)[0] = (*points)[1] = local;
    shape->SetSplineFromPoints(0, points, false);
    shape->CalcLength();
    shape->drawnShape = true;
    shape->sectionWidth = meshWidth;
    shape->sectionHeight = meshHeight;
    // Half the height downwards: a meshHeight of 0.2 gives -0.1.
    shape->strandOffset = -0.5f * meshHeight;
    shape->stepDistance = meshStep;
    // Set before returning, because the CreatePathObject versions go on to use both at once.
    currentSpline = spline;
    currentShape = shape;
    return object;
}

Ref<ME::GameObject> ShapeDrawTool::CreatePathObject(ME::Vector3 point)
{
    Ref<ME::GameObject> object = CreateShapeObject(point);
    currentShape->ApplyMaterials();
    // ResetFirstSpline left the spline open, so the setting is applied after creation.
    currentSpline->closed = closeShapes;
    return object;
}

Ref<Spline> ShapeDrawTool::ResetFirstSpline(const Ref<SplineShape>& shape)
{
    // Makes sure the shape has a list with at least one spline, then empties the first one. Any
    // further splines in the list are left as they are.
    if (shape->splines.IsNull())
        shape->splines = SplineShape::SplineList::New();
    if (shape->splines->Count() == 0)
        shape->splines->Add(Ref<Spline>(SR::New<Spline>()));
    Ref<Spline> spline = shape->Curve(0);
    spline->knots->Clear();
    spline->closed = false;
    return spline;
}

void ShapeDrawTool::OnDrawGizmos()
{
    // Step clears these references when a stroke ends, so the drawing shows only the stroke in
    // progress.
    if (!Alive(Ref<ME::Object>(currentShape.Get())) || currentSpline.IsNull() ||
        !Alive(Ref<ME::Object>(currentObject.Get())))
        return;
    ME::Gizmos::set_color(ME::Color{1.0f, 1.0f, 1.0f, 1.0f});
    // Knot positions are local to the object, so its matrix puts the lines and spheres in the
    // right place.
    ME::Gizmos::set_matrix(currentObject->get_transform()->get_localToWorldMatrix());
    const int32_t n = currentSpline->KnotCount();
    // Draws one line fewer than there are knots and none for 0 or 1 knots. The closing segment of
    // a closed spline is not drawn.
    for (int32_t i = 0; i + 1 < n; ++i)
        ME::Gizmos::DrawLine(currentSpline->Knot(i)->position, currentSpline->Knot(i + 1)->position);
    ME::Gizmos::set_color(ME::Color{0.0f, 1.0f, 0.0f, 1.0f});
    for (int32_t i = 0; i < n; ++i)
        ME::Gizmos::DrawSphere(currentSpline->Knot(i)->position, gizmoRadius);
}

void PathDrawTool::ShapeChanged()
{
    // Only raises a flag on the loft; nothing is rebuilt inside this call.
    if (Alive(Ref<ME::Object>(currentLoft.Get())))
        currentLoft->rebuild = true;
}

void PathDrawTool::Finish(const Ref<ME::GameObject>& object, ME::Vector3 point)
{
    ShapeDrawTool::Finish(object, point);
    // Asks for one more rebuild after the base version has trimmed the knots, so the loft is not
    // left with the untrimmed path.
    ShapeChanged();
}

Ref<ME::GameObject> PathDrawTool::CreatePathObject(ME::Vector3 point)
{
    Ref<ME::GameObject> object = ShapeDrawTool::CreatePathObject(point);
    // Without a template the stroke still gives a plain shape object, with no loft.
    if (!Alive(Ref<ME::Object>(loftTemplate.Get())))
        return object;
    Ref<LoftObject> clone = loftTemplate->CloneNew();
    Ref<ME::GameObject> cloneObject = clone->get_gameObject();
    cloneObject->set_name(
        Text(get_gameObject()->get_name()->ToUTF8() + kLoftSeparator + std::to_string(objectCount - 1)));
    cloneObject->get_transform()->set_position(object->get_transform()->get_position());
    cloneObject->get_transform()->set_rotation(object->get_transform()->get_rotation());
    Ref<System::Collections::Generic::List<Ref<LoftLayerBase>>> layers =
        System::Collections::Generic::List<Ref<LoftLayerBase>>::New();
    clone->GetComponents<LoftLayerBase>(layers);
    // Every layer found is pointed at the drawn shape, replacing whatever path it had from the
    // template.
    for (int32_t i = 0; i < layers->Count(); ++i)
        (*layers)[i]->pathShape = currentShape;
    clone->rebuild = true;
    // Activated last, when its name, position and layer paths are already set.
    cloneObject->SetActive(true);
    currentLoft = clone;
    return object;
}

void PathMeshDrawTool::ShapeChanged()
{
    // Builds the mesh at once, so while drawing this runs on each step that moves the last knot,
    // apart from the click-sized start.
    if (Alive(Ref<ME::Object>(currentShape.Get())))
        currentShape->BuildMesh();
}

void PathMeshDrawTool::Finish(const Ref<ME::GameObject>&, ME::Vector3 point)
{
    // A tighter limit between the last two knots than the base version: with a spacing of 4 a
    // closed shape drops the last knot below 1, not 2. The limit to the first knot is the one
    // TrimStroke uses to close an open stroke.
    TrimStroke(point, knotSpacing * 0.25f, knotSpacing * closeFactor);
    currentShape->AutoCurve();
    currentShape->BuildMesh();
}

Ref<ME::GameObject> PathMeshDrawTool::CreatePathObject(ME::Vector3 point)
{
    // The first spline is in the shape's list once: a second entry would mesh it twice.
    Ref<ME::GameObject> object = CreateShapeObject(point);
    Ref<SplineShape> shape = currentShape;
    // The mesh settings and material are in place before ApplyMaterials is called and before
    // ShapeChanged builds the first mesh.
    shape->material1 = material;
    shape->makeMesh = true;
    shape->meshType = shapeMeshType;
    shape->tubeSize = shapeWidthSetting;
    shape->ApplyMaterials();
    currentSpline->closed = closeShapes;
    return object;
}

} // namespace Kits::Splines
