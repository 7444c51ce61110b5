/*
 * Holds the settings and cached state of three scene components and one plain record. The track's
 * Start and OnEnable both enter through UpdateCheck, its visibility callbacks do nothing but set a
 * flag, and Span, the inline length of one link, falls to 0 when the offsets or a scale make it
 * so. A train keeps an ordered list of carriage records and a distance to place them by, and a
 * wheel holds a reference to the track.
 */
#pragma once

#include "Kits/Splines/SplineShape.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Movers that lay objects along a spline: a track of link copies (a tread or chain), a train of
// carriages with bogies, and a wheel that rolls with a track. Main thread.
namespace Kits::Splines
{

class DavoTrack : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoTrack, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoTrack")
    using TransformArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::Transform>>;
    static constexpr const char* kLinkName = "Link";
    static constexpr int32_t kMaxLinks = 65535;
    static constexpr const char* kNoSpan = "Track link has no length or the track needs too many links; links not built";

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    // Percent of the length.
    MIREL_FIELD(float, start) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, linkRotate){};
    MIREL_FIELD(bool, settingFlag1) = true;
    MIREL_FIELD(MirelEngine::Vector3, linkOff0){};
    MIREL_FIELD(MirelEngine::Vector3, linkScale){1.0f, 1.0f, 1.0f};
    // Its y minus the y of `linkOff0` is the unscaled length of a link, so the defaults give 1.
    // Equal y values give a span of 0, for which CountLinks answers -1.
    MIREL_FIELD(MirelEngine::Vector3, linkOff1){0.0f, 1.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Vector3, linkPivot){};
    MIREL_FIELD(MirelEngine::Vector3, rotateStep){};
    MIREL_FIELD(Ref<MirelEngine::GameObject>, linkObj);
    MIREL_FIELD(float, scale) = 1.0f;
    MIREL_FIELD(bool, lateUpdate) = false;
    MIREL_FIELD(bool, animate) = false;
    MIREL_FIELD(float, speed) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, up){0.0f, 1.0f, 0.0f};
    MIREL_FIELD(bool, alwaysUpdate) = false;
    MIREL_FIELD(int32_t, seed) = 0;
    // Starts true, so a new component begins with the flag already raised.
    MIREL_FIELD(bool, rebuild) = true;
    // Starts true, so a track that has had neither visibility callback yet counts as visible.
    MIREL_FIELD(bool, visible) = true;
    MIREL_FIELD(bool, randomRotate) = false;
    // Begins at -1, which differs from the default `start` of 0.
    MIREL_FIELD(float, lastStart) = -1.0f;
    MIREL_FIELD(int32_t, linkCount) = 0;
    // A new track has a null array here and a `linkCount` of 0, so code that walks the links has
    // to allow for the null.
    MIREL_FIELD(Ref<TransformArray>, links);

    DavoTrack() = default;
    void Rebuild();
    void Start() { UpdateCheck(); }
    void OnEnable() { UpdateCheck(); }
    void Update();
    void LateUpdate();
    // Reached from both Start and OnEnable, so it can run more than once for one component and has
    // to tolerate a repeat.
    void UpdateCheck();
    void OnBecameVisible() { visible = true; }
    void OnBecameInvisible() { visible = false; }
    void BuildLinks(const Ref<SplineShape>& source);
    void PlaceLinks(const Ref<SplineShape>& source);
    // Hands back two results, the rotation as the return value and the place through `position`.
    // It is const, so the track's own fields stay as they were.
    MirelEngine::Quaternion GetLinkFrame(MirelEngine::Vector3& position, const Ref<SplineShape>& source, float nextAlpha,
                                         float alpha) const;
    // Only the y of the offsets and the x of `linkScale` count. Offsets of 0.25 and 1 with a link
    // scale of 2 and a `scale` of 3 give 0.75 * 2 * 3 = 4.5. The result is negative when
    // `linkOff1.y` lies below `linkOff0.y`.
    float Span() const { return (linkOff1.y - linkOff0.y) * linkScale.x * scale; }
    // How many links the spline holds; -1 (warned) for a span of 0 or a count past one mesh's worth.
    int32_t CountLinks(const Ref<SplineShape>& source) const;
};

// A plain managed object and not a component, so it has no Update of its own and relies on its
// owner to move it.
class DavoCarriage : public System::Object
{
    MIREL_CLASS(DavoCarriage, System::Object, "Kits.Splines", "DavoCarriage")

    MIREL_FIELD(Ref<MirelEngine::GameObject>, body);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, frontBogie);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, rearBogie);
    MIREL_FIELD(MirelEngine::Vector3, frontBogieOffset){};
    MIREL_FIELD(MirelEngine::Vector3, rearBogieOffset){};
    MIREL_FIELD(MirelEngine::Vector3, bodyOffset){};
    MIREL_FIELD(float, bogieOffset) = 0.0f;
    MIREL_FIELD(float, carriageLength) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector3, bodyRotate){};
    MIREL_FIELD(MirelEngine::Vector3, frontBogieRotate){};
    MIREL_FIELD(MirelEngine::Vector3, rearBogieRotate){};
    MIREL_FIELD(MirelEngine::Vector3, frontPoint){};
    MIREL_FIELD(MirelEngine::Vector3, rearPoint){};
    MIREL_FIELD(MirelEngine::Vector3, bodyPoint){};
    MIREL_FIELD(MirelEngine::Vector3, frontBogiePoint){};
    MIREL_FIELD(MirelEngine::Vector3, rearBogiePoint){};
};

// Carriages front first, each `carriageLength` behind the one before.
class DavoTrain : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoTrain, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoTrain")
    using CarriageList = System::Collections::Generic::List<Ref<DavoCarriage>>;

    MIREL_FIELD(Ref<SplineShape>, shape);
    MIREL_FIELD(int32_t, curve) = 0;
    // The order of the list is the order along the track, so moving an entry moves that carriage
    // within the train.
    MIREL_FIELD(Ref<CarriageList>, carriages);
    // PlaceCarriages works from this value, so set it first and then call that method for the
    // carriages to follow.
    MIREL_FIELD(float, distance) = 0.0f;
    MIREL_FIELD(float, speed) = 0.0f;

    DavoTrain();
    void Update();
    // Places every carriage for `distance`; a track of length 0 leaves them where they were.
    void PlaceCarriages();
};

class DavoTrackWheel : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoTrackWheel, MirelEngine::MonoBehaviour, "Kits.Splines", "DavoTrackWheel")

    MIREL_FIELD(float, radius) = 1.0f;
    MIREL_FIELD(Ref<DavoTrack>, track);
    MIREL_FIELD(MirelEngine::Vector3, baseRotation){};
    MIREL_FIELD(float, angleOffset) = 0.0f;
    MIREL_FIELD(int32_t, axis) = 2;

    DavoTrackWheel() = default;
    void Start();
    void Update();
};

} // namespace Kits::Splines
