#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/SphereCollider.h"

#include <initializer_list>

// Small questions about the engine world: whether a box or sphere collider overlaps a sphere
// collider, the layer mask of layer names, and what kind of platform the game runs on. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// The overlap tests scale each collider by its own transform's local scale only: they are exact
// when the colliders' parents are unscaled.
class ColliderOverlap final : public System::Object
{
    MIREL_CLASS(ColliderOverlap, System::Object, "Tarnwell", "ColliderOverlap")

    static constexpr const char* kUnsupportedPairText = "ColliderOverlap: only box and sphere against sphere";

    // A box (exactly) and a sphere (exactly) in either order, or two spheres; any other pair, a
    // missing collider included, logs an error and answers false.
    static bool Overlaps(Ref<MirelEngine::Collider> a, Ref<MirelEngine::Collider> b);
    // The sphere's centre taken into the box's scaled space, against the box's scaled extent.
    static bool BoxSphere(Ref<MirelEngine::BoxCollider> box, Ref<MirelEngine::SphereCollider> sphere);
    // The distance of the world centres against the sum of the scaled radii (touching overlaps).
    static bool SphereSphere(Ref<MirelEngine::SphereCollider> a, Ref<MirelEngine::SphereCollider> b);
    MIREL_METHOD(Overlaps)
    MIREL_METHOD(BoxSphere)
    MIREL_METHOD(SphereSphere)

    // The sphere's centre in world space and its radius times its transform's largest absolute
    // local scale.
    static MirelEngine::Vector3 WorldCentre(Ref<MirelEngine::SphereCollider> sphere);
    static float ScaledRadius(Ref<MirelEngine::SphereCollider> sphere);
};

class LayerMaskHelpers final : public System::Object
{
    MIREL_CLASS(LayerMaskHelpers, System::Object, "Tarnwell", "LayerMaskHelpers")

    using NameArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    static constexpr const char* kNotALayerPrefix = "LayerMaskHelpers: ";
    static constexpr const char* kNotALayerSuffix = " is not a layer";

    // The layer's bit; 0 and one error naming the quoted name when it is not a layer.
    static int32_t FromName(Ref<System::String> name);
    // The bits of every name, in order; 0 for none.
    static int32_t FromNames(Ref<NameArray> names);
    MIREL_METHOD(FromName)
    MIREL_METHOD(FromNames)
};

// Platform tests on the engine's runtime platform number.
class PlatformChecks final : public System::Object
{
    MIREL_CLASS(PlatformChecks, System::Object, "Tarnwell", "PlatformChecks")

    // The macOS and Windows editors and players, their web players, the Linux player and WebGL.
    static bool IsDesktopOrWeb();
    // The iPhone, Android and Windows Phone players.
    static bool IsMobile();
    static bool IsHandheld() { return IsMobile(); }
    static bool IsEditor();
    MIREL_METHOD(IsDesktopOrWeb)
    MIREL_METHOD(IsMobile)
    MIREL_METHOD(IsHandheld)
    MIREL_METHOD(IsEditor)

    // The same tests of a given platform number.
    static bool IsDesktopOrWebPlatform(int32_t platform);
    static bool IsMobilePlatform(int32_t platform);
    static bool IsEditorPlatform(int32_t platform) { return platform == 7 || platform == 0; }

    // The engine's runtime platform number, and whether a number is one of a list; shared with
    // the game's own platform tests.
    static int32_t CurrentPlatform();
    static bool IsOneOf(int32_t platform, std::initializer_list<int32_t> platforms);
};

} // namespace Tarnwell
