/*
 * Runs the shared finger tracking behind the recognizers. The first live component to reach
 * CheckInit claims the static instance, then picks a provider, copies it under its own object and
 * makes one Finger per slot. Each Update polls the provider slot by slot and rebuilds the touch
 * list from the fingers whose phase isn't None. The recognizer registry, the events and the swipe
 * table are static and work without an instance, while the finger, filter and cluster accessors
 * return null when there is none.
 */
#include "Kits/Gestures/ZavodeRereriva.h"

#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Kits/Gestures/GestureRecognizer.h"
#include "Kits/Gestures/GestureScale.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>
#include <string>

namespace Kits::Gestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Asks the engine instead of testing the reference alone, since a reference can outlast the engine
// object it points to.
bool Alive(const Ref<ME::Object>& object)
{
    return ME::EngineObjectIsAlive(object);
}

// Level 0 is a plain message, 1 a warning, and any other value an error.
void LogText(const std::string& text, int level, Ref<ME::Object> context)
{
    Ref<System::Object> message(System::String::New(text.c_str()));
    if (level == 0)
        ME::Debug::DebugLogWithContext(message, context);
    else if (level == 1)
        ME::Debug::DebugLogWarningWithContext(message, context);
    else
        ME::Debug::DebugLogErrorWithContext(message, context);
}

std::string NameOf(Ref<ME::Object> object)
{
    if (!Alive(object))
        return "(none)";
    Ref<System::String> name = object->get_name();
    return name.IsNull() ? std::string() : name->ToUTF8();
}
} // namespace

// A stored instance that is no longer alive counts as none, which lets CheckInit hand the role to
// a later component.
Ref<ZavodeRereriva> ZavodeRereriva::get_Instance()
{
    return Alive(Ref<ME::Object>(instance.Get())) ? Ref<ZavodeRereriva>(instance) : Ref<ZavodeRereriva>();
}

Ref<Finger> ZavodeRereriva::GetFinger(int32_t index)
{
    Ref<ZavodeRereriva> current = get_Instance();
    // The range check uses the length of the record array, not the provider's present slot count,
    // so the index below always fits.
    if (current.IsNull() || current->fingers.IsNull() || index < 0 || index >= current->fingers->GetLength())
        return nullptr;
    return (*current->fingers)[index];
}

Ref<IFingerList> ZavodeRereriva::get_Touches()
{
    Ref<ZavodeRereriva> current = get_Instance();
    if (current.IsNull() || current->touches.IsNull())
        return nullptr;
    return Ref<IFingerList>(current->touches.Get());
}

// Created on first use, so recognizers can register before a singleton exists.
Ref<ZavodeRereriva::RecognizerList> ZavodeRereriva::Registry()
{
    if (gestureRecognizers.IsNull())
        gestureRecognizers = RecognizerList::New();
    return gestureRecognizers;
}

Ref<ZavodeRereriva::RecognizerList> ZavodeRereriva::get_RegisteredGestureRecognizers()
{
    // This is the live list, not a copy: changes a caller makes to it change the registry, and a
    // loop over it sees recognizers come and go.
    return Registry();
}

void ZavodeRereriva::Register(Ref<GestureRecognizer> recognizer)
{
    Ref<RecognizerList> registry = Registry();
    // Compares by identity, so registering the same recognizer twice leaves one entry.
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if (registry->get_Item(i).Get() == recognizer.Get())
            return;
    registry->Add(Ref<ME::MonoBehaviour>(recognizer.Get()));
}

void ZavodeRereriva::Unregister(Ref<GestureRecognizer> recognizer)
{
    Ref<RecognizerList> registry = Registry();
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if (registry->get_Item(i).Get() == recognizer.Get())
        {
            // Removing shifts the later entries down, so the loop ends here instead of going on
            // with a stale index. An unknown recognizer is ignored.
            registry->RemoveAt(i);
            return;
        }
}

Ref<FingerClusterManager> ZavodeRereriva::get_DefaultClusterManager()
{
    Ref<ZavodeRereriva> current = get_Instance();
    return current.IsNull() ? Ref<FingerClusterManager>() : current->defaultClusterManager;
}

float ZavodeRereriva::get_PixelDistanceScale()
{
    return GestureScale::get_PixelDistanceScale();
}

void ZavodeRereriva::set_PixelDistanceScale(float value)
{
    GestureScale::set_PixelDistanceScale(value);
}

float ZavodeRereriva::GetAdjustedPixelDistance(float pixels)
{
    return GestureScale::GetAdjustedPixelDistance(pixels);
}

Ref<GlobalTouchFilter> ZavodeRereriva::get_GlobalTouchFilter()
{
    Ref<ZavodeRereriva> current = get_Instance();
    return current.IsNull() ? Ref<GlobalTouchFilter>() : current->globalTouchFilter;
}

void ZavodeRereriva::set_GlobalTouchFilter(Ref<GlobalTouchFilter> value)
{
    Ref<ZavodeRereriva> current = get_Instance();
    // Without a live singleton the value is dropped, so a filter has to be set after the singleton
    // has come up.
    if (!current.IsNull())
        current->globalTouchFilter = value;
}

void ZavodeRereriva::FireEvent(Ref<Gesture> gesture)
{
    if (OnGestureEvent.HasSubscribers())
        OnGestureEvent.Raise(gesture);
}

void ZavodeRereriva::FireEvent(Ref<FingerEvent> fingerEvent)
{
    if (OnFingerEvent.HasSubscribers())
        OnFingerEvent.Raise(fingerEvent);
}

SwipeDirection ZavodeRereriva::GetSwipeDirection(ME::Vector2 direction, float tolerance)
{
    if (swipeDirectionTable.IsNull())
    {
        // The order matters: entry i is the direction centred on i times 45 degrees,
        // counter-clockwise from Right.
        static constexpr SwipeDirection kSectors[8] = {
            SwipeDirection::Right, SwipeDirection::UpperRightDiagonal, SwipeDirection::Up,
            SwipeDirection::UpperLeftDiagonal, SwipeDirection::Left, SwipeDirection::LowerLeftDiagonal,
            SwipeDirection::Down, SwipeDirection::LowerRightDiagonal,
        };
        swipeDirectionTable = DirectionTable::New(8);
        for (int32_t i = 0; i < 8; ++i)
            (*swipeDirectionTable)[i] = kSectors[i];
    }
    // Tolerance 1 gives the full 22.5 degrees either side, so the sectors meet; 0.5 gives 11.25,
    // and a swipe at 15 degrees is then None. The small floor keeps an exact axis matching at
    // tolerance 0 despite rounding.
    const float halfWidth = ME::MathfMax(ME::MathfClamp(tolerance, 0.0f, 1.0f) * 22.5f, 0.0001f);
    float angle = std::fmod(ME::MathfAtan2(direction.y, direction.x) * 57.29578f, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    // Right straddles zero, so its lower half is moved below it: 350 becomes -10 and falls in
    // sector 0. Angles now run from -22.5 up to 337.5, which the eight sectors cover in rising
    // order.
    if (angle >= 337.5f)
        angle -= 360.0f;
    for (int32_t i = 0; i < 8; ++i)
    {
        const float centre = static_cast<float>(i) * 45.0f;
        // The first upper edge not passed names the nearest axis. For (1,1) the angle is 45:
        // sector 0 ends at 22.5, sector 1 at 67.5, so UpperRightDiagonal is tested. If the
        // tolerance fails there, no other sector can match.
        if (angle <= centre + 22.5f)
        {
            if (angle >= centre - halfWidth && angle <= centre + halfWidth)
                return (*swipeDirectionTable)[i];
            return SwipeDirection::None;
        }
    }
    return SwipeDirection::None;
}

// An empty or null set counts as not moving, so a gesture can't start from no fingers.
bool ZavodeRereriva::AllFingersMoving(Ref<FingerArray> fingers)
{
    if (fingers.IsNull() || fingers->GetLength() == 0)
        return false;
    for (int32_t i = 0; i < fingers->GetLength(); ++i)
        if (!(*fingers)[i]->get_IsMoving())
            return false;
    return true;
}

bool ZavodeRereriva::FingersMovedInOppositeDirections(Ref<Finger> a, Ref<Finger> b, float minDot)
{
    const ME::Vector2 da = a->get_DeltaPosition().Vector2Normalized();
    const ME::Vector2 db = b->get_DeltaPosition().Vector2Normalized();
    return ME::Vector2Dot(da, db) < minDot;
}

float ZavodeRereriva::SignedAngle(ME::Vector2 from, ME::Vector2 to)
{
    // Cross product over dot product: both grow with the two lengths, so the inputs need not be
    // unit vectors. From (1,0) to (0,1) they are 1 and 0, giving a quarter turn.
    return ME::MathfAtan2(from.x * to.y - from.y * to.x, ME::Vector2Dot(from, to));
}

float ZavodeRereriva::NormalizeAngle360(float degrees)
{
    // fmod keeps the sign of its input, hence the correction: 450 gives 90, while -90 stays -90
    // and becomes 270.
    float angle = std::fmod(degrees, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    return angle;
}

Ref<ME::Transform> ZavodeRereriva::CreateNode(Ref<System::String> name, Ref<ME::Transform> parent)
{
    Ref<ME::GameObject> node = SR::New<ME::GameObject>(name);
    Ref<ME::Transform> transform = node->get_transform();
    transform->SetParent(parent, true);
    return transform;
}

int32_t ZavodeRereriva::get_MaxFingers()
{
    if (!Alive(Ref<ME::Object>(inputProvider.Get())))
        return 0;
    return inputProvider->get_MaxFingers();
}

bool ZavodeRereriva::ShouldProcessTouch(int32_t fingerIndex, ME::Vector2 position)
{
    // No filter means that every touch is let through.
    if (globalTouchFilter.IsNull())
        return true;
    return globalTouchFilter->Invoke(fingerIndex, position);
}

void ZavodeRereriva::Awake()
{
    CheckInit();
}

void ZavodeRereriva::OnEnable()
{
    // Repeats the check made in Awake; for the component that already holds the instance it
    // returns at once.
    CheckInit();
}

void ZavodeRereriva::Start()
{
    if (makePersistent)
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(get_gameObject().Get()));
}

void ZavodeRereriva::CheckInit()
{
    Ref<ZavodeRereriva> current = get_Instance();
    if (current.IsNull())
    {
        // Set before Init, because Init sends a message, and receivers that ask for the singleton
        // must find this one.
        instance = Ref<ZavodeRereriva>(this);
        Init();
        return;
    }
    if (current.Get() == this)
        return;
    LogText("A gesture singleton already exists on '" + NameOf(Ref<ME::Object>(current->get_gameObject().Get())) +
                "'; this one's object is removed.",
            1, Ref<ME::Object>(this));
    // Removes the whole object, not just this component, so anything else placed on a duplicate
    // goes with it.
    ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
}

void ZavodeRereriva::Init()
{
    InitInputProvider();
    // A cluster manager already on this object is kept with its settings; one is added only if
    // none is found.
    Ref<FingerClusterManager> manager = GetComponent<FingerClusterManager>();
    if (!Alive(Ref<ME::Object>(manager.Get())))
        manager = get_gameObject()->AddComponent<FingerClusterManager>();
    defaultClusterManager = manager;
}

void ZavodeRereriva::InitInputProvider()
{
    const int32_t platform = static_cast<int32_t>(ME::Application::get_platform());
    const bool touch = platform == kTouchPlatformA || platform == kTouchPlatformB;
    Ref<InputProviderEvent> selection = SR::New<InputProviderEvent>();
    selection->inputProviderPrefab = touch ? touchInputProvider : mouseInputProvider;
    // The message is delivered before the call returns, so the template is read back from the
    // event afterwards, with any replacement a receiver made. Having no receiver is fine.
    get_gameObject()->SendMessage(Ref<System::String>(System::String::New(kProviderSelectionMessage)),
                                  Ref<System::Object>(selection.GetObject()), ME::SendMessageOptions::DontRequireReceiver);
    InstallInputProvider(selection->inputProviderPrefab);
}

void ZavodeRereriva::InstallInputProvider(Ref<InputProvider> providerTemplate)
{
    if (!Alive(Ref<ME::Object>(providerTemplate.Get())))
    {
        LogText("No input provider template for the gesture singleton: no fingers are tracked.", 2, Ref<ME::Object>(this));
        return;
    }
    LogText("Gesture input provider: " + NameOf(Ref<ME::Object>(providerTemplate.Get())), 0, Ref<ME::Object>(this));
    // The old provider goes only after the new template has passed its check, so a failed install
    // leaves the present one working.
    if (Alive(Ref<ME::Object>(inputProvider.Get())))
        ME::Object::Destroy(Ref<ME::Object>(inputProvider->get_gameObject().Get()), 0.0f);
    Ref<InputProvider> copy = ME::Object::Instantiate<InputProvider>(providerTemplate);
    Ref<ME::GameObject> copyObject = copy->get_gameObject();
    copyObject->set_name(providerTemplate->get_gameObject()->get_name());
    copyObject->get_transform()->set_parent(get_transform());
    inputProvider = copy;
    // The slot count comes from the copy. Finger references taken before this point belong to the
    // old array and are no longer updated.
    InitFingers(copy->get_MaxFingers());
}

void ZavodeRereriva::InitFingers(int32_t count)
{
    // A negative count is treated as 0, giving an empty array instead of an invalid length.
    const int32_t slots = count > 0 ? count : 0;
    fingers = FingerArray::New(slots);
    for (int32_t i = 0; i < slots; ++i)
        (*fingers)[i] = Finger::New(i);
    touches = FingerList::New();
}

void ZavodeRereriva::Update()
{
    if (Alive(Ref<ME::Object>(inputProvider.Get())))
        UpdateFingers();
}

void ZavodeRereriva::UpdateFingers()
{
    ++fingerUpdateCount;
    // The same list object is refilled on each update, so a caller who needs last frame's touches
    // must copy them.
    touches->Clear();
    const int32_t count = fingers->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        bool down = false;
        ME::Vector2 position{0.0f, 0.0f};
        inputProvider->GetInputState(i, down, position);
        Ref<Finger> finger = (*fingers)[i];
        finger->Update(down, position);
        // Tested after the finger's own update, so the list reflects this frame. It is packed in
        // slot order: with slots 0 and 2 active, item 1 is finger 2, so a list position is not a
        // finger index.
        if (finger->get_Phase() != FingerPhase::None)
            touches->Add(finger);
    }
}

void ZavodeRereriva::CreateFingerNodes()
{
    // Nodes from an earlier call are destroyed first, skipping those already gone, so repeated
    // calls don't pile up children.
    if (!fingerNodes.IsNull())
        for (int32_t i = 0; i < fingerNodes->GetLength(); ++i)
            if (Alive(Ref<ME::Object>((*fingerNodes)[i].Get())))
                ME::Object::Destroy(Ref<ME::Object>((*fingerNodes)[i]->get_gameObject().Get()), 0.0f);
    // Sized by the records present now. Installing another provider doesn't rebuild the nodes;
    // this has to be called again.
    const int32_t count = fingers.IsNull() ? 0 : fingers->GetLength();
    fingerNodes = NodeArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string name = std::string(Finger::kFingerWord) + std::to_string(i);
        (*fingerNodes)[i] = CreateNode(Ref<System::String>(System::String::New(name.c_str())), get_transform());
    }
}

} // namespace Kits::Gestures
