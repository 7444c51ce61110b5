// ZavodeRereriva's default gestures: the nodes, the components made from their templates, the
// bridge from their events to the static events, and the copies placed under the nodes and the
// pick under a screen point.
#include "Kits/Gestures/Classic/GestureEventBridge.h"
#include "Kits/Gestures/Classic/Fingers/SingleFingerList.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cstring>
#include <string>

namespace ClassicGestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
using Bridge = GestureEventBridge;

// The template's settings: its serialized plain values (public fields and those marked to be
// serialized, of value types) from its own class up to the engine's behaviour. References stay the
// new component's own: sharing a template's lists or handlers would couple the two.
void CopySettings(System::Object* from, System::Object* to)
{
    const SR::RuntimeClass* stop = ME::MonoBehaviour::StaticClass();
    for (const SR::RuntimeClass* klass = SR::RuntimeApiObjectGetClass(from); klass != nullptr && klass != stop;
         klass = SR::RuntimeApiClassGetParent(klass))
    {
        for (SR::FieldRecord* field : SR::RuntimeApiClassGetFieldList(klass))
        {
            SR::FieldDescription description;
            SR::RuntimeApiFieldDescribe(field, description);
            if ((description.flags & SR::kFieldStatic) != 0 || description.klass == nullptr ||
                !SR::RuntimeApiClassIsValueType(description.klass))
                continue;
            const bool serialized = (description.flags & SR::kFieldAccessMask) == SR::kFieldPublic ||
                                    SR::RuntimeApiFieldHasAttribute(field, ME::SerializeField::StaticClass());
            if (!serialized)
                continue;
            const int32_t size = SR::RuntimeApiClassGetValueSize(description.klass);
            std::memcpy(reinterpret_cast<char*>(to) + description.offset,
                        reinterpret_cast<const char*>(from) + description.offset, static_cast<size_t>(size));
        }
    }
}

Ref<Finger> FingerOf(Ref<GestureRecognizer> recognizer)
{
    Ref<Finger> finger = ZavodeRereriva::GetRecognizerFinger(recognizer);
    if (finger.IsNull())
        SR::ThrowNullReference();
    return finger;
}

Ref<Finger> FingerOf(Ref<FingerEventDetector> detector)
{
    Ref<Finger> finger = detector->get_Finger();
    if (finger.IsNull())
        SR::ThrowNullReference();
    return finger;
}

ME::Vector2 First(const Ref<MultiFingerGestureRecognizer>& recognizer)
{
    return (*recognizer->get_Positions())[0];
}

ME::Vector2 Second(const Ref<MultiFingerGestureRecognizer>& recognizer)
{
    return (*recognizer->get_Positions())[1];
}

// A template missing from the defaults stops the set-up.
bool Missing(const Ref<GestureDefaults>& defaults, const Ref<ME::Component>& templateComponent, const char* entry)
{
    if (defaults.IsNull() || IsAlive(Ref<ME::Object>(templateComponent.Get())))
        return false;
    const std::string text = std::string("The gesture defaults have no template for ") + entry +
                             "; the default gestures after it are not made.";
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str())));
    return true;
}

template <class T>
Ref<T> TemplateOf(const Ref<GestureDefaults>& defaults, Ref<T> GestureDefaults::*entry)
{
    return defaults.IsNull() ? Ref<T>() : defaults.Get()->*entry;
}
} // namespace

Ref<DefaultGestures> DefaultGestures::New(int32_t fingerCount)
{
    Ref<DefaultGestures> made = SR::New<DefaultGestures>();
    made->fingers = FingerArray::New(fingerCount);
    for (int32_t i = 0; i < fingerCount; ++i)
        (*made->fingers)[i] = SR::New<FingerDefaultGestures>();
    return made;
}

Ref<DefaultGestures> ZavodeRereriva::get_DefaultGestures()
{
    Ref<ZavodeRereriva> current = get_Instance();
    if (current.IsNull())
        SR::ThrowNullReference();
    return current->defaultGestures;
}

Ref<Finger> ZavodeRereriva::GetRecognizerFinger(Ref<GestureRecognizer> recognizer)
{
    Ref<SingleFingerList> single =
        SR::RefCast<SingleFingerList>(Ref<System::Object>(dynamic_cast<System::Object*>(recognizer->get_TouchFilter().Get())));
    return single.IsNull() ? Ref<Finger>() : single->get_Finger();
}

Ref<ME::Transform> ZavodeRereriva::CreateNode(Ref<System::String> name, Ref<ME::Transform> parent)
{
    Ref<ME::GameObject> node = SR::New<ME::GameObject>(name);
    Ref<ME::Transform> transform = node->get_transform();
    transform->SetParent(parent, true);
    return transform;
}

Ref<ME::Component> ZavodeRereriva::CreateComponentUnder(Ref<ME::Transform> node, Ref<ME::Component> templateComponent,
                                                         SR::RuntimeClass* fallbackClass)
{
    const bool hasTemplate = IsAlive(Ref<ME::Object>(templateComponent.Get()));
    Ref<System::Type> type = hasTemplate ? Ref<System::Type>(templateComponent->GetType())
                                         : System::Type::FromClass(fallbackClass);
    Ref<ME::Component> made = node->get_gameObject()->AddComponent(type);
    if (hasTemplate && !made.IsNull())
        CopySettings(templateComponent.Get(), made.Get());
    return made;
}

Ref<ME::Object> ZavodeRereriva::CopyOf(Ref<ME::Object> original)
{
    if (original.IsNull())
        SR::ThrowNullReference();
    return ME::Object::ObjectInstantiate(original);
}

Ref<ME::GameObject> ZavodeRereriva::PickObject(double x, double y)
{
    if (!IsAlive(Ref<ME::Object>(raycaster.Get())))
        return nullptr;
    ME::RaycastHit hit{};
    if (!raycaster->Raycast(ME::Vector2{static_cast<float>(x), static_cast<float>(y)}, hit) ||
        !IsAlive(Ref<ME::Object>(hit.get_collider().Get())))
        return nullptr;
    return hit.get_collider()->get_gameObject();
}

void ZavodeRereriva::InitDefaultGestures()
{
    if (IsAlive(Ref<ME::Object>(globalNode.Get())))
        ME::Object::Destroy(Ref<ME::Object>(globalNode->get_gameObject().Get()), 0.0f);
    if (!fingerNodes.IsNull())
    {
        for (int32_t i = 0; i < fingerNodes->GetLength(); ++i)
        {
            if (IsAlive(Ref<ME::Object>((*fingerNodes)[i].Get())))
                ME::Object::Destroy(Ref<ME::Object>((*fingerNodes)[i]->get_gameObject().Get()), 0.0f);
        }
    }

    const int32_t count = get_MaxFingers();
    globalNode = CreateNode(System::String::New(kGlobalNodeName), get_transform());
    fingerNodes = NodeArray::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        // The finger's string form, when the finger exists yet.
        const std::string name = std::string(Finger::kFingerWord) + std::to_string(i);
        (*fingerNodes)[i] = CreateNode(System::String::New(name.c_str()), get_transform());
    }
    defaultGestures = DefaultGestures::New(count);

    if (settings.IsNull())
        settings = SR::New<GestureSettings>();
    if (settings->globalGestures->enabled && !InitGlobalGestures())
        return;
    if (settings->zavodeRereriva->enabled && !fingers.IsNull())
    {
        for (int32_t i = 0; i < fingers->GetLength() && i < count; ++i)
        {
            if (!InitZavodeRereriva((*fingers)[i]))
                return;
        }
    }
}

bool ZavodeRereriva::InitGlobalGestures()
{
    Ref<GlobalGestureSettings> flags = settings->globalGestures;
    Ref<DefaultGestures> made = defaultGestures;
    if (flags->longPress)
    {
        Ref<LongPressGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::longPress);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "longPress"))
            return false;
        made->longPress = CreateGlobalComponent(t);
        made->longPress->add_OnLongPress(Bridge::Shared<&Bridge::LongPress>(Bridge::longPress));
    }
    if (flags->twoFingerLongPress)
    {
        Ref<LongPressGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::twoFingerLongPress);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "twoFingerLongPress"))
            return false;
        made->twoFingerLongPress = CreateGlobalComponent(t);
        made->twoFingerLongPress->requiredFingerCount = 2;
        made->twoFingerLongPress->add_OnLongPress(Bridge::Shared<&Bridge::TwoFingerLongPress>(Bridge::twoFingerLongPress));
    }
    if (flags->drag)
    {
        Ref<DragGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::drag);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "drag"))
            return false;
        made->drag = CreateGlobalComponent(t);
        made->drag->add_OnDragBegin(Bridge::Shared<&Bridge::DragBegin>(Bridge::dragBegin));
        made->drag->add_OnDragMove(Bridge::Shared<&Bridge::DragMove>(Bridge::dragMove));
        made->drag->add_OnDragEnd(Bridge::Shared<&Bridge::DragEnd>(Bridge::dragEnd));
    }
    if (flags->twoFingerDrag)
    {
        Ref<DragGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::twoFingerDrag);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "twoFingerDrag"))
            return false;
        made->twoFingerDrag = CreateGlobalComponent(t);
        made->twoFingerDrag->requiredFingerCount = 2;
        made->twoFingerDrag->add_OnDragBegin(Bridge::Shared<&Bridge::TwoFingerDragBegin>(Bridge::twoFingerDragBegin));
        made->twoFingerDrag->add_OnDragMove(Bridge::Shared<&Bridge::TwoFingerDragMove>(Bridge::twoFingerDragMove));
        made->twoFingerDrag->add_OnDragEnd(Bridge::Shared<&Bridge::TwoFingerDragEnd>(Bridge::twoFingerDragEnd));
    }
    if (flags->swipe)
    {
        Ref<SwipeGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::swipe);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "swipe"))
            return false;
        made->swipe = CreateGlobalComponent(t);
        made->swipe->add_OnSwipe(Bridge::Shared<&Bridge::Swipe>(Bridge::swipe));
    }
    if (flags->twoFingerSwipe)
    {
        Ref<SwipeGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::twoFingerSwipe);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "twoFingerSwipe"))
            return false;
        made->twoFingerSwipe = CreateGlobalComponent(t);
        made->twoFingerSwipe->requiredFingerCount = 2;
        made->twoFingerSwipe->add_OnSwipe(Bridge::Shared<&Bridge::TwoFingerSwipe>(Bridge::twoFingerSwipe));
    }
    if (flags->tap)
    {
        Ref<TapGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::tap);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "tap"))
            return false;
        made->tap = CreateGlobalComponent(t);
        made->tap->requiredTaps = 0;
        made->tap->add_OnTap(Bridge::Shared<&Bridge::Tap>(Bridge::tap));
    }
    if (flags->twoFingerTap)
    {
        Ref<TapGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::twoFingerTap);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "twoFingerTap"))
            return false;
        made->twoFingerTap = CreateGlobalComponent(t);
        made->twoFingerTap->requiredFingerCount = 2;
        made->twoFingerTap->requiredTaps = 0;
        made->twoFingerTap->add_OnTap(Bridge::Shared<&Bridge::TwoFingerTap>(Bridge::twoFingerTap));
    }
    if (flags->pinch)
    {
        Ref<PinchGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::pinch);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "pinch"))
            return false;
        made->pinch = CreateGlobalComponent(t);
        made->pinch->add_OnPinchBegin(Bridge::Shared<&Bridge::PinchBegin>(Bridge::pinchBegin));
        made->pinch->add_OnPinchMove(Bridge::Shared<&Bridge::PinchMove>(Bridge::pinchMove));
        made->pinch->add_OnPinchEnd(Bridge::Shared<&Bridge::PinchEnd>(Bridge::pinchEnd));
    }
    if (flags->rotation)
    {
        Ref<RotationGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::rotation);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "rotation"))
            return false;
        made->rotation = CreateGlobalComponent(t);
        made->rotation->add_OnRotationBegin(Bridge::Shared<&Bridge::RotationBegin>(Bridge::rotationBegin));
        made->rotation->add_OnRotationMove(Bridge::Shared<&Bridge::RotationMove>(Bridge::rotationMove));
        made->rotation->add_OnRotationEnd(Bridge::Shared<&Bridge::RotationEnd>(Bridge::rotationEnd));
    }
    return true;
}

bool ZavodeRereriva::InitZavodeRereriva(Ref<Finger> finger)
{
    Ref<ZavodeRererivAettings> flags = settings->zavodeRereriva;
    Ref<ZavodeRereriva> self(this);
    Ref<SingleFingerList> filter = SR::New<SingleFingerList>(finger);
    Ref<FingerDefaultGestures> made = (*defaultGestures->fingers)[finger->get_Index()];
    if (flags->fingerDownUp)
    {
        finger->add_OnDown(FingerEventHandler::Bind<&ZavodeRereriva::FingerDownBridge>(self));
        finger->add_OnUp(FingerEventHandler::Bind<&ZavodeRereriva::FingerUpBridge>(self));
    }
    if (flags->eventDetector)
    {
        Ref<FingerEventDetector> t = TemplateOf(defaults, &GestureDefaults::fingerEventDetector);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "fingerEventDetector"))
            return false;
        using Handler = FingerEventDetector::DetectorHandler;
        Ref<FingerEventDetector> detector = CreateFingerComponent(finger, t);
        detector->set_Finger(finger);
        detector->add_OnStationaryBegin(Handler::Bind<&ZavodeRereriva::StationaryBeginBridge>(self));
        detector->add_OnStationary(Handler::Bind<&ZavodeRereriva::StationaryBridge>(self));
        detector->add_OnStationaryEnd(Handler::Bind<&ZavodeRereriva::StationaryEndBridge>(self));
        detector->add_OnMoveBegin(Handler::Bind<&ZavodeRereriva::MoveBeginBridge>(self));
        detector->add_OnMove(Handler::Bind<&ZavodeRereriva::MoveBridge>(self));
        detector->add_OnMoveEnd(Handler::Bind<&ZavodeRereriva::MoveEndBridge>(self));
        made->detector = detector;
    }
    if (flags->longPress)
    {
        Ref<LongPressGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::fingerLongPress);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "fingerLongPress"))
            return false;
        Ref<LongPressGestureRecognizer> recognizer = CreateFingerComponent(finger, t);
        recognizer->set_TouchFilter(Ref<ITouchFilter>(filter.Get()));
        recognizer->add_OnLongPress(
            LongPressGestureRecognizer::LongPressHandler::Bind<&ZavodeRereriva::FingerLongPressBridge>(self));
        made->longPress = recognizer;
    }
    if (flags->drag)
    {
        Ref<DragGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::fingerDrag);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "fingerDrag"))
            return false;
        using Handler = DragGestureRecognizer::DragHandler;
        Ref<DragGestureRecognizer> recognizer = CreateFingerComponent(finger, t);
        recognizer->set_TouchFilter(Ref<ITouchFilter>(filter.Get()));
        recognizer->add_OnDragBegin(Handler::Bind<&ZavodeRereriva::FingerDragBeginBridge>(self));
        recognizer->add_OnDragMove(Handler::Bind<&ZavodeRereriva::FingerDragMoveBridge>(self));
        recognizer->add_OnDragEnd(Handler::Bind<&ZavodeRereriva::FingerDragEndBridge>(self));
        made->drag = recognizer;
    }
    if (flags->swipe)
    {
        Ref<SwipeGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::fingerSwipe);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "fingerSwipe"))
            return false;
        Ref<SwipeGestureRecognizer> recognizer = CreateFingerComponent(finger, t);
        recognizer->set_TouchFilter(Ref<ITouchFilter>(filter.Get()));
        recognizer->add_OnSwipe(SwipeGestureRecognizer::SwipeHandler::Bind<&ZavodeRereriva::FingerSwipeBridge>(self));
        made->swipe = recognizer;
    }
    if (flags->tap)
    {
        Ref<TapGestureRecognizer> t = TemplateOf(defaults, &GestureDefaults::fingerTap);
        if (Missing(defaults, Ref<ME::Component>(t.Get()), "fingerTap"))
            return false;
        Ref<TapGestureRecognizer> recognizer = CreateFingerComponent(finger, t);
        recognizer->set_TouchFilter(Ref<ITouchFilter>(filter.Get()));
        recognizer->requiredTaps = 0;
        recognizer->add_OnTap(TapGestureRecognizer::TapHandler::Bind<&ZavodeRereriva::FingerTapBridge>(self));
        made->tap = recognizer;
    }
    return true;
}

// --- The per-finger bridge ---

void ZavodeRereriva::FingerDownBridge(Ref<Finger> finger)
{
    RaiseOnFingerDown(finger->get_Index(), finger->get_Position());
}

void ZavodeRereriva::FingerUpBridge(Ref<Finger> finger)
{
    RaiseOnFingerUp(finger->get_Index(), finger->get_Position(), ME::Time::get_time() - finger->get_StartTime());
}

void ZavodeRereriva::StationaryBeginBridge(Ref<FingerEventDetector> detector)
{
    RaiseOnFingerStationaryBegin(FingerOf(detector)->get_Index(), detector->get_AnchorPosition());
}

void ZavodeRereriva::StationaryBridge(Ref<FingerEventDetector> detector)
{
    Ref<Finger> finger = FingerOf(detector);
    RaiseOnFingerStationary(finger->get_Index(), finger->get_Position(), detector->get_StationaryDuration());
}

void ZavodeRereriva::StationaryEndBridge(Ref<FingerEventDetector> detector)
{
    Ref<Finger> finger = FingerOf(detector);
    RaiseOnFingerStationaryEnd(finger->get_Index(), finger->get_PreviousPosition(), detector->get_StationaryDuration());
}

void ZavodeRereriva::MoveBeginBridge(Ref<FingerEventDetector> detector)
{
    RaiseOnFingerMoveBegin(FingerOf(detector)->get_Index(), detector->get_AnchorPosition());
}

void ZavodeRereriva::MoveBridge(Ref<FingerEventDetector> detector)
{
    Ref<Finger> finger = FingerOf(detector);
    RaiseOnFingerMove(finger->get_Index(), finger->get_Position());
}

void ZavodeRereriva::MoveEndBridge(Ref<FingerEventDetector> detector)
{
    Ref<Finger> finger = FingerOf(detector);
    RaiseOnFingerMoveEnd(finger->get_Index(), finger->get_Position());
}

void ZavodeRereriva::FingerLongPressBridge(Ref<LongPressGestureRecognizer> recognizer)
{
    RaiseOnFingerLongPress(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_Position());
}

void ZavodeRereriva::FingerDragBeginBridge(Ref<DragGestureRecognizer> recognizer)
{
    RaiseOnFingerDragBegin(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_Position(),
                           recognizer->get_StartPosition());
}

void ZavodeRereriva::FingerDragMoveBridge(Ref<DragGestureRecognizer> recognizer)
{
    RaiseOnFingerDragMove(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_Position(),
                          recognizer->get_MoveDelta());
}

void ZavodeRereriva::FingerDragEndBridge(Ref<DragGestureRecognizer> recognizer)
{
    RaiseOnFingerDragEnd(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_Position());
}

void ZavodeRereriva::FingerTapBridge(Ref<TapGestureRecognizer> recognizer)
{
    RaiseOnFingerTap(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_Taps(),
                     recognizer->get_Position());
}

void ZavodeRereriva::FingerSwipeBridge(Ref<SwipeGestureRecognizer> recognizer)
{
    RaiseOnFingerSwipe(FingerOf(Ref<GestureRecognizer>(recognizer.Get()))->get_Index(), recognizer->get_StartPosition(),
                       static_cast<SwipeDirection>(recognizer->get_Direction()), recognizer->get_Velocity());
}

// --- The global bridge ---

void GestureEventBridge::LongPress(Ref<LongPressGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnLongPress(r->get_Position());
}

void GestureEventBridge::TwoFingerLongPress(Ref<LongPressGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerLongPress(r->get_Position());
}

void GestureEventBridge::DragBegin(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnDragBegin(r->get_Position(), r->get_StartPosition());
}

void GestureEventBridge::DragMove(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnDragMove(r->get_Position(), r->get_MoveDelta());
}

void GestureEventBridge::DragEnd(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnDragEnd(r->get_Position());
}

void GestureEventBridge::TwoFingerDragBegin(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerDragBegin(r->get_Position(), r->get_StartPosition());
}

void GestureEventBridge::TwoFingerDragMove(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerDragMove(r->get_Position(), r->get_MoveDelta());
}

void GestureEventBridge::TwoFingerDragEnd(Ref<DragGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerDragEnd(r->get_Position());
}

void GestureEventBridge::Swipe(Ref<SwipeGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnSwipe(r->get_StartPosition(), static_cast<SwipeDirection>(r->get_Direction()), r->get_Velocity());
}

void GestureEventBridge::TwoFingerSwipe(Ref<SwipeGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerSwipe(r->get_StartPosition(), static_cast<SwipeDirection>(r->get_Direction()),
                                          r->get_Velocity());
}

void GestureEventBridge::Tap(Ref<TapGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTap(r->get_Taps(), r->get_Position());
}

void GestureEventBridge::TwoFingerTap(Ref<TapGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnTwoFingerTap(r->get_Taps(), r->get_Position());
}

void GestureEventBridge::PinchBegin(Ref<PinchGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnPinchBegin(First(r), Second(r));
}

void GestureEventBridge::PinchMove(Ref<PinchGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnPinchMove(First(r), Second(r), r->get_Delta());
}

void GestureEventBridge::PinchEnd(Ref<PinchGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnPinchEnd(First(r), Second(r));
}

void GestureEventBridge::RotationBegin(Ref<RotationGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnRotationBegin(First(r), Second(r));
}

void GestureEventBridge::RotationMove(Ref<RotationGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnRotationMove(First(r), Second(r), r->get_RotationDelta());
}

void GestureEventBridge::RotationEnd(Ref<RotationGestureRecognizer> r)
{
    ZavodeRereriva::RaiseOnRotationEnd(First(r), Second(r), r->get_TotalRotation());
}

} // namespace ClassicGestures
