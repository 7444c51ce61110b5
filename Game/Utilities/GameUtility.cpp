/*
 * Stateless helpers that turn layer names into bit masks, sort platform numbers into desktop,
 * mobile and touch groups, and search a game object's children by name. The vector, collider and
 * seeded-random helpers forward to the framework. Platform questions come in two forms: one takes
 * the platform number as an argument, the other reads the current platform and passes it to the
 * first. The masks for several names are built up from the one-name form, so an unknown name is
 * handled in one place.
 */
#include "Game/Utilities/GameUtility.h"

#include "Game/Framework/Utilities/Scene/ColliderUtilities.h"
#include "Game/Framework/Utilities/Math/NumericHelpers.h"
#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Input/Input.h"

#include <initializer_list>

namespace Game
{

namespace
{
int32_t Platform()
{
    return Tarnwell::PlatformChecks::CurrentPlatform();
}

bool IsOneOf(int32_t platform, std::initializer_list<int32_t> platforms)
{
    return Tarnwell::PlatformChecks::IsOneOf(platform, platforms);
}
} // namespace

int32_t GameUtility::LayerMaskFromName(Ref<System::String> name)
{
    const int32_t layer = MirelEngine::LayerMask::NameToLayer(name);
    if (layer < 0)
    {
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(Ref<System::String>(System::String::New(kNotALayerText)), name).Get()));
        // Zero adds no bit when masks are combined with OR, so one unknown name leaves the other
        // names' layers in the result.
        return 0;
    }
    // Layer 5 gives 32. The shift is unsigned so that layer 31 can reach the top bit; that mask is
    // negative as an int32_t, so test masks against zero with !=, not >.
    return static_cast<int32_t>(1u << static_cast<uint32_t>(layer));
}

int32_t GameUtility::LayerMaskFromNames2(Ref<System::String> a, Ref<System::String> b)
{
    return LayerMaskFromName(a) | LayerMaskFromName(b);
}

int32_t GameUtility::LayerMaskFromNames3(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c)
{
    return LayerMaskFromNames2(a, b) | LayerMaskFromName(c);
}

int32_t GameUtility::LayerMaskFromNames4(Ref<System::String> a, Ref<System::String> b, Ref<System::String> c,
                                         Ref<System::String> d)
{
    return LayerMaskFromNames3(a, b, c) | LayerMaskFromName(d);
}

bool GameUtility::Overlaps(Ref<MirelEngine::Collider> a, Ref<MirelEngine::Collider> b)
{
    return Tarnwell::ColliderOverlap::Overlaps(a, b);
}

float GameUtility::MaxAbsScale(Ref<MirelEngine::Transform> transform)
{
    return Tarnwell::Vector3Helpers::MaxAbsComponent(transform->get_localScale());
}

bool GameUtility::IsDesktopPlatform(int32_t platform)
{
    // 18 and 19 are listed here and also count as touch platforms while multi-touch is on, so
    // desktop and touch input can both be true.
    return IsOneOf(platform, {0, 1, 2, 3, 5, 7, 13, 18, 19});
}

bool GameUtility::IsMobilePlatform(int32_t platform)
{
    return IsOneOf(platform, {8, 11, 20, 21});
}

bool GameUtility::IsTouchInputOn(int32_t platform, bool multiTouchEnabled)
{
    if (IsMobilePlatform(platform))
        return true;
    return IsOneOf(platform, {18, 19}) && multiTouchEnabled;
}

bool GameUtility::IsDesktop()
{
    return IsDesktopPlatform(Platform());
}

bool GameUtility::IsMobile()
{
    return IsMobilePlatform(Platform());
}

bool GameUtility::IsTouchInput()
{
    const int32_t platform = Platform();
    // The flag is read only where it matters.
    if (IsOneOf(platform, {18, 19}))
        return IsTouchInputOn(platform, MirelEngine::Input::get_multiTouchEnabled());
    // Passing false loses nothing, because 18 and 19 have already returned: 11 still gives true as
    // a mobile platform, and 2 gives false.
    return IsTouchInputOn(platform, false);
}

bool GameUtility::IsEditor()
{
    return MirelEngine::Application::get_isEditor();
}

GameUtility::Vector2 GameUtility::Rotate(const Vector2& v, float degrees)
{
    return Tarnwell::Vector2Helpers::Rotate(v, degrees);
}

float GameUtility::Angle(const Vector2& v)
{
    return Tarnwell::Vector2Helpers::Angle(v);
}

GameUtility::Vector2 GameUtility::FromAngle(float degrees)
{
    return Tarnwell::Vector2Helpers::FromAngle(degrees);
}

GameUtility::Vector2 GameUtility::Project(const Vector2& v, const Vector2& onto)
{
    return Tarnwell::Vector2Helpers::Project(v, onto);
}

float GameUtility::WithRandomSeed(int32_t seed, float min, float max)
{
    return Tarnwell::RandomHelpers::RangeWithSeed(seed, min, max);
}

bool GameUtility::ColorsEqual(const MirelEngine::Color32& a, const MirelEngine::Color32& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Searches depth first in child order and never tests the starting object itself. With children A
// and Gun, where A also holds a Gun, the recursive search returns A's Gun, while the direct search
// returns the second child.
Ref<MirelEngine::GameObject> GameUtility::FindChild(Ref<MirelEngine::GameObject> gameObject, Ref<System::String> name,
                                                    bool recursive)
{
    Ref<MirelEngine::Transform> transform = gameObject->get_transform();
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<MirelEngine::GameObject> child = transform->GetChild(i)->get_gameObject();
        if (System::String::Equals(child->get_name(), name))
            return child;
        if (recursive)
        {
            Ref<MirelEngine::GameObject> found = FindChild(child, name, true);
            // A failed branch yields null, which does not count as alive, so the loop goes on to
            // the next sibling.
            if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(found.Get())))
                return found;
        }
    }
    return nullptr;
}

} // namespace Game
