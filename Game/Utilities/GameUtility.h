#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Collider.h"

// The game's own small helpers, beside the framework's: layer masks that warn, platform tests
// with the game's own platform lists, 2D vector forms, seeded ranges, colour comparison and child
// searches by name. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class GameUtility final : public System::Object
{
    MIREL_CLASS(GameUtility, System::Object, "Game", "GameUtility")

    using Vector2 = MirelEngine::Vector2;

    static constexpr const char* kNotALayerText = "GameUtility: no layer named ";

    // The layer's bit; 0 and one warning with the name as written when it is not a layer.
    static int32_t LayerMaskFromName(Ref<System::String> name);
    static int32_t LayerMaskFromNames1(Ref<System::String> a) { return LayerMaskFromName(a); }
    static int32_t LayerMaskFromNames2(Ref<System::String> a, Ref<System::String> b);
    static int32_t LayerMaskFromNames3(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c);
    static int32_t LayerMaskFromNames4(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c,
                                       Ref<System::String> d);
    MIREL_METHOD(LayerMaskFromName)
    MIREL_METHOD(LayerMaskFromNames1)
    MIREL_METHOD(LayerMaskFromNames2)
    MIREL_METHOD(LayerMaskFromNames3)
    MIREL_METHOD(LayerMaskFromNames4)

    // The framework's overlap test.
    static bool Overlaps(Ref<MirelEngine::Collider> a, Ref<MirelEngine::Collider> b);
    static float MaxAbsScale(Ref<MirelEngine::Transform> transform);
    MIREL_METHOD(Overlaps)
    MIREL_METHOD(MaxAbsScale)

    // The editors, the macOS, Windows and Linux players, the two web players and Windows Store
    // x86 and x64.
    static bool IsDesktop();
    // The iPhone and Android players, Windows Store ARM and Windows Phone.
    static bool IsMobile();
    // The mobile platforms always; Windows Store x86 and x64 while multi-touch is enabled.
    static bool IsTouchInput();
    static bool IsEditor();
    MIREL_METHOD(IsDesktop)
    MIREL_METHOD(IsMobile)
    MIREL_METHOD(IsTouchInput)
    MIREL_METHOD(IsEditor)
    // The same tests of a given platform number and multi-touch state.
    static bool IsDesktopPlatform(int32_t platform);
    static bool IsMobilePlatform(int32_t platform);
    static bool IsTouchInputOn(int32_t platform, bool multiTouchEnabled);

    static Vector2 Rotate(const Vector2& v, float degrees);
    static float Angle(const Vector2& v);
    static Vector2 FromAngle(float degrees);
    static Vector2 Project(const Vector2& v, const Vector2& onto);
    static float WithRandomSeed(int32_t seed, float min, float max);
    // The four 8-bit channels are equal.
    static bool ColorsEqual(const MirelEngine::Color32& a, const MirelEngine::Color32& b);
    MIREL_METHOD(Rotate)
    MIREL_METHOD(Angle)
    MIREL_METHOD(FromAngle)
    MIREL_METHOD(Project)
    MIREL_METHOD(WithRandomSeed)
    MIREL_METHOD(ColorsEqual)

    // The first child in child order whose name is the name (ordinal); when recursive, depth first,
    // so a match under an earlier child wins over a later child. Null when there is none.
    static Ref<MirelEngine::GameObject> FindChild(Ref<MirelEngine::GameObject> gameObject, Ref<System::String> name,
                                                  bool recursive);
    MIREL_METHOD(FindChild)
};

} // namespace Game
