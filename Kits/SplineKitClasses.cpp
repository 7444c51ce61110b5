/*
 * Registers the spline and loft kit's script classes with one assembly image, in a single straight
 * run of template calls. Nothing is looked up or branched on, so the order of the lines is the
 * order of registration. The groups run from knots and shapes through loft layers and clones to
 * the loft, and then on to importers, rope, followers and tools. A new class needs its header
 * among the includes and its own line in the group it belongs to.
 */
#include "Kits/KitClasses.h"

#include "Kits/Splines/Meshes/DavoLathe.h"
#include "Kits/Splines/Clones/CloneAlongLayer.h"
#include "Kits/Splines/Clones/CloneAlongSpline.h"
#include "Kits/Splines/Clones/CloneRecords.h"
#include "Kits/Splines/Clones/RuleBasedCloneLayer.h"
#include "Kits/Splines/Clones/RuleCloneLayers.h"
#include "Kits/Splines/Scatter/MultiMaterialSurfaceScatterLayer.h"
#include "Kits/Splines/Scatter/PathScatterLayer.h"
#include "Kits/Splines/Scatter/SurfaceScatterLayer.h"
#include "Kits/Splines/DavoLoftTerrainCarve.h"
#include "Kits/Splines/Easing.h"
#include "Kits/Splines/Import/DavoShapeXmlImporter.h"
#include "Kits/Splines/Import/DavoSvgConverter.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Import/GeoPathReader.h"
#include "Kits/Splines/Hose/Hose.h"
#include "Kits/Splines/Keyed/KeyedControl.h"
#include "Kits/Splines/LoftLayerBase.h"
#include "Kits/Splines/LoftObject.h"
#include "Kits/Splines/LoftSection.h"
#include "Kits/Splines/MaterialStrip.h"
#include "Kits/Splines/MultiMaterialLayer.h"
#include "Kits/Splines/MultiSectionLayer.h"
#include "Kits/Splines/Movers/DavoFollowers.h"
#include "Kits/Splines/Movers/DavoTrack.h"
#include "Kits/Splines/MultiSectionMaterialLayer.h"
#include "Kits/Splines/OnLoft/DavoLoftScatter.h"
#include "Kits/Splines/OnLoft/DavoWalkLoft.h"
#include "Kits/Splines/Rope/DavoRope.h"
#include "Kits/Splines/ShapePrimitives.h"
#include "Kits/Splines/Spline.h"
#include "Kits/Splines/SplineAnimation.h"
#include "Kits/Splines/SplineKnot.h"
#include "Kits/Splines/SplineShape.h"
#include "Kits/Splines/SweptSectionLayer.h"
#include "Kits/Splines/Tools/CornerBox.h"
#include "Kits/Splines/Tools/Md5Digest.h"
#include "Kits/Splines/Tools/ImageUploadRoutine.h"
#include "Kits/Splines/Tools/PathDrawTool.h"
#include "Kits/Splines/Tools/TiledScreenshot.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
using Mirel::ScriptRuntime::RegisterClass;

// The spline and loft kit: curves first, then the shape, the layers and the loft.
void RegisterSplineKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // The order here is independent of the include order above: the header of DavoLathe is
    // included first, while the class is registered far down the list.
    RegisterClass<Splines::SplineKnot>(image);
    RegisterClass<Splines::KnotAnimationCurves>(image);
    RegisterClass<Splines::KeyedControl>(image);
    RegisterClass<Splines::FloatKey>(image);
    RegisterClass<Splines::KeyedFloatControl>(image);
    RegisterClass<Splines::VectorKey>(image);
    RegisterClass<Splines::DavoVector3Track>(image);
    RegisterClass<Splines::DavoAnimatedKnot>(image);
    RegisterClass<Splines::DavoSplineAnim>(image);
    RegisterClass<Splines::Spline>(image);
    RegisterClass<Splines::Easing>(image);
    RegisterClass<Splines::SplineShape>(image);
    RegisterClass<Splines::DavoShapeArc>(image);
    RegisterClass<Splines::DavoShapeCircle>(image);
    RegisterClass<Splines::DavoShapeHelix>(image);
    RegisterClass<Splines::DavoShapeLine>(image);
    RegisterClass<Splines::DavoShapeEllipse>(image);
    RegisterClass<Splines::DavoShapeNGon>(image);
    RegisterClass<Splines::DavoShapeRectangle>(image);
    RegisterClass<Splines::ZazoRavivIdiz>(image);
    // The clone layers rest on these two: their triangle arrays use the IndexArray type of
    // LoftLayerBase, and the layer they follow is handled as a SweptSectionLayer. Both are
    // registered ahead of them.
    RegisterClass<Splines::LoftLayerBase>(image);
    RegisterClass<Splines::SweptSectionLayer>(image);
    RegisterClass<Splines::MultiSectionLayer>(image);
    RegisterClass<Splines::LoftMaterial>(image);
    RegisterClass<Splines::MaterialStrip>(image);
    RegisterClass<Splines::DavoEmptyRecord>(image);
    RegisterClass<Splines::DavoObjectKey>(image);
    RegisterClass<Splines::DavoObjectRecord>(image);
    RegisterClass<Splines::DavoSixFloatRecord>(image);
    RegisterClass<Splines::LoftSection>(image);
    RegisterClass<Splines::MultiMaterialLayer>(image);
    RegisterClass<Splines::MultiSectionMaterialLayer>(image);
    RegisterClass<Splines::CloneSubMesh>(image);
    RegisterClass<Splines::CloneSource>(image);
    // ObjectCloneAlongLayer and MeshCloneAlongLayer each create three ClonePiece objects in their
    // constructors through the runtime's New, so keep the piece type registered along with them;
    // here it comes first.
    RegisterClass<Splines::ClonePiece>(image);
    // The clone types come in pairs. The object form of the along-layer pair reads game objects
    // and yields one submesh per collected material, while the mesh form reads bare meshes into a
    // single triangle array. They are separate classes, and each needs its own registration.
    RegisterClass<Splines::ObjectCloneAlongLayer>(image);
    RegisterClass<Splines::MeshCloneAlongLayer>(image);
    RegisterClass<Splines::ObjectCloneAlongSpline>(image);
    RegisterClass<Splines::MeshCloneAlongSpline>(image);
    RegisterClass<Splines::RuleBasedCloneLayer>(image);
    RegisterClass<Splines::RuleCloneAlongLayer>(image);
    RegisterClass<Splines::RuleCloneAlongSpline>(image);
    RegisterClass<Splines::SurfaceScatterLayer>(image);
    RegisterClass<Splines::MultiMaterialSurfaceScatterLayer>(image);
    RegisterClass<Splines::PathScatterLayer>(image);
    // PrepareBuild and BuildMesh of the clone layers take a LoftObject, yet it is registered after
    // them. The list therefore does not put every type ahead of the classes that mention it in a
    // signature.
    RegisterClass<Splines::LoftObject>(image);
    RegisterClass<Splines::DavoLoftTerrainCarve>(image);
    RegisterClass<Splines::DavoWalkLoft>(image);
    RegisterClass<Splines::DavoWalkLoftSmooth>(image);
    RegisterClass<Splines::DavoLoftScatterItem>(image);
    RegisterClass<Splines::DavoLoftScatter>(image);
    RegisterClass<Splines::DavoXmlAttribute>(image);
    RegisterClass<Splines::DavoXmlNode>(image);
    RegisterClass<Splines::DavoShapeXmlImporter>(image);
    RegisterClass<Splines::DavoSvgConverter>(image);
    // The rope block runs from its parts to the whole: mass, spring and constraints, then solvers,
    // then meshers, with DavoRope closing it. A new constraint, solver or mesher fits beside its
    // own kind, ahead of DavoRope.
    RegisterClass<Splines::DavoRopeMass>(image);
    RegisterClass<Splines::DavoRopeSpring>(image);
    RegisterClass<Splines::DavoRopeConstraint>(image);
    RegisterClass<Splines::DavoRopeLengthConstraint>(image);
    RegisterClass<Splines::DavoRopePointConstraint>(image);
    RegisterClass<Splines::DavoRopePointOffsetConstraint>(image);
    RegisterClass<Splines::DavoRopeTransformLengthConstraint>(image);
    RegisterClass<Splines::DavoRopeShapeConstraint>(image);
    RegisterClass<Splines::DavoRopeSolver>(image);
    RegisterClass<Splines::DavoRopeSolverEuler>(image);
    RegisterClass<Splines::DavoRopeSolverVerlet>(image);
    RegisterClass<Splines::DavoRopeMesher>(image);
    RegisterClass<Splines::DavoRopeEmptyMesher>(image);
    RegisterClass<Splines::DavoRopeChainMesher>(image);
    RegisterClass<Splines::DavoRopeTubeMesher>(image);
    RegisterClass<Splines::DavoRopeDeformMesher>(image);
    RegisterClass<Splines::DavoRope>(image);
    RegisterClass<Splines::DavoShapeProfile>(image);
    RegisterClass<Splines::DavoLathe>(image);
    RegisterClass<Splines::DavoPageMesh>(image);
    // The types that travel on a path stand together from here to PathFollower, although their
    // headers are spread over the Movers and OnLoft folders and the walkers are registered
    // earlier, next to the loft.
    RegisterClass<Splines::DavoTrack>(image);
    RegisterClass<Splines::DavoCarriage>(image);
    RegisterClass<Splines::DavoTrain>(image);
    RegisterClass<Splines::DavoTrackWheel>(image);
    RegisterClass<Splines::DavoRigidbodyOnPath>(image);
    RegisterClass<Splines::DavoRigidbodyOnPathXZ>(image);
    RegisterClass<Splines::DavoShapeFollowTarget>(image);
    RegisterClass<Splines::DavoShapeFollower>(image);
    RegisterClass<Splines::DavoPathFollow>(image);
    RegisterClass<Splines::PathFollower>(image);
    RegisterClass<Splines::CornerBox>(image);
    RegisterClass<Splines::SixVectorRecord>(image);
    RegisterClass<Splines::Md5Digest>(image);
    RegisterClass<Splines::Md5HashAlgorithm>(image);
    RegisterClass<Splines::Md5TextHelper>(image);
    RegisterClass<Splines::GeoPathReader>(image);
    RegisterClass<Splines::Hose>(image);
    RegisterClass<Splines::HoseAttachment>(image);
    RegisterClass<Splines::ShapeDrawTool>(image);
    RegisterClass<Splines::PathDrawTool>(image);
    RegisterClass<Splines::PathMeshDrawTool>(image);
    RegisterClass<Splines::TiledScreenshot>(image);
    RegisterClass<Splines::ImageUploadRoutine>(image);
}
} // namespace Kits
