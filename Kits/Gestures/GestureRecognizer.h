#pragma once

#include "Kits/Gestures/FingerClusterManager.h"
#include "Kits/Gestures/Gesture.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"

// What every recognizer of the gesture kit shares. A recognizer component owns a pool of
// gestures; each frame it decides which fingers feed which gesture (all touches exclusively, one
// finger cluster each, or one finger slot each), runs the recognition state machine on each and
// delivers events three ways: its own callbacks, the singleton's global event, then engine
// messages to a target object and to the object under the gesture. A concrete kind supplies its
// settings and its begin and recognition steps. Main thread only.
namespace Kits::Gestures
{

enum class GestureResetMode : int32_t
{
    // Replaced at Awake by the kind's default.
    Default = 0,
    // A failed or ended gesture is Ready again at its next step.
    EndOfGesture = 1,
    // It is Ready again once all its touches lifted.
    NoFingers = 2,
};
MIREL_ENUM(GestureResetMode, "Kits.Gestures", "GestureResetMode")
MIREL_ENUM_VALUES(GestureResetMode, {"Default", GestureResetMode::Default},
                  {"EndOfGesture", GestureResetMode::EndOfGesture}, {"NoFingers", GestureResetMode::NoFingers})

// Which object receives an event's second engine message.
enum class SelectionSendTarget : int32_t
{
    Default = 0,
    StartSelection = 1,
    CurrentSelection = 2,
    None = 3,
};
MIREL_ENUM(SelectionSendTarget, "Kits.Gestures", "SelectionSendTarget")
MIREL_ENUM_VALUES(SelectionSendTarget, {"Default", SelectionSendTarget::Default},
                  {"StartSelection", SelectionSendTarget::StartSelection},
                  {"CurrentSelection", SelectionSendTarget::CurrentSelection}, {"None", SelectionSendTarget::None})

// Asked before any gesture of a recognizer may begin.
class GestureRecognizerDelegate : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GestureRecognizerDelegate, MirelEngine::MonoBehaviour, "Kits.Gestures", "GestureRecognizerDelegate")

    virtual bool CanBegin(Ref<Gesture> gesture, Ref<IFingerList> touches);
    MIREL_METHOD(CanBegin)
};

class GestureRecognizer : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(GestureRecognizer, MirelEngine::MonoBehaviour, "Kits.Gestures", "GestureRecognizer")

    // How long after the oldest finger went down the fingers still count as landing, seconds.
    static constexpr float kYoungSeconds = 0.25f;

    MIREL_FIELD(int32_t, requiredFingerCount) = 1;
    MIREL_FIELD(int32_t, maxSimultaneousGestures) = 1;
    MIREL_FIELD(GestureResetMode, resetMode) = GestureResetMode::Default;
    MIREL_FIELD(Ref<ScreenRaycaster>, raycaster);
    MIREL_FIELD(Ref<FingerClusterManager>, clusterManager);
    MIREL_FIELD(Ref<GestureRecognizerDelegate>, recognizerDelegate);
    MIREL_FIELD(bool, useSendMessage) = true;
    MIREL_FIELD(Ref<System::String>, eventMessageName);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, eventMessageTarget);
    MIREL_FIELD(SelectionSendTarget, sendMessageToSelection) = SelectionSendTarget::Default;
    MIREL_FIELD(bool, isExclusive) = false;

    MIREL_STATIC_FIELD_F(Ref<FingerList>, emptyFingerList, Mirel::ScriptRuntime::kFieldPrivate);

    // The one shared empty list.
    static Ref<FingerList> get_EmptyFingerList();
    MIREL_METHOD(get_EmptyFingerList)

    // --- Overridable, in this order ---
    virtual int32_t get_RequiredFingerCount() { return requiredFingerCount; }
    virtual void set_RequiredFingerCount(int32_t value) { requiredFingerCount = value; }
    virtual bool get_SupportFingerClustering() { return true; }
    virtual GestureResetMode GetDefaultResetMode() { return GestureResetMode::NoFingers; }
    virtual Ref<System::String> GetDefaultEventMessageName() = 0;
    virtual Ref<System::Type> GetGestureType() = 0;
    virtual void Awake();
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void Start();
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(set_RequiredFingerCount)
    MIREL_METHOD(get_SupportFingerClustering)
    MIREL_METHOD(GetDefaultResetMode)
    MIREL_METHOD(GetDefaultEventMessageName)
    MIREL_METHOD(GetGestureType)

    // Appends this recognizer to the finger's users unless present; Release removes it.
    void Acquire(Ref<Finger> finger);
    void Release(Ref<Finger> finger);
    // Whether the oldest finger went down less than a quarter second ago; false for no fingers.
    static bool Young(Ref<IFingerList> touches);
    MIREL_METHOD(Acquire)
    MIREL_METHOD(Release)
    MIREL_METHOD(Young)

    // The object under the point through the raycaster, with the gesture's hit record written;
    // none, and the record kept, without a live and enabled raycaster.
    Ref<MirelEngine::GameObject> Raycast(Ref<Gesture> gesture, MirelEngine::Vector2 screenPosition);
    // Start and current selection from the start position; the current one from the position.
    void PickStartSelection(Ref<Gesture> gesture);
    void PickSelection(Ref<Gesture> gesture);
    MIREL_METHOD(Raycast)
    MIREL_METHOD(PickStartSelection)
    MIREL_METHOD(PickSelection)

protected:
    // The three deliveries after the callbacks: the global event, then the messages.
    void DeliverEvent(Ref<Gesture> gesture, Ref<MirelEngine::GameObject> defaultSelection);
    // The warning a kind with a fixed finger count logs when asked to change it.
    void WarnFixedFingerCount(const char* text);
    // The error of an invalid state value; the gesture then fails.
    void ReportInvalidState(Ref<Gesture> gesture);
};

template <class T>
class GestureRecognizerT : public GestureRecognizer
{
    MIREL_GENERIC_CLASS(GestureRecognizerT, GestureRecognizer, "Kits.Gestures", "GestureRecognizerT", T)
    using GestureList = System::Collections::Generic::List<Ref<T>>;
    using GestureHandler = Mirel::ScriptRuntime::Delegate<void(Ref<T>)>;

    MIREL_FIELD(Ref<GestureList>, gestures);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<T>)>, onGesture, Mirel::ScriptRuntime::kFieldPrivate);
    // The per-finger mode's one list, shared by every recognizer of this gesture kind.
    MIREL_STATIC_FIELD_F(Ref<FingerList>, tempTouchList, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<GestureList> get_Gestures() { return gestures; }
    void add_OnGesture(Ref<GestureHandler> handler) { onGesture += handler.Get(); }
    void remove_OnGesture(Ref<GestureHandler> handler) { onGesture -= handler.Get(); }
    Ref<System::Type> GetGestureType() override { return Mirel::ScriptRuntime::TypeOf<T>(); }
    MIREL_METHOD(get_Gestures)
    MIREL_METHOD(add_OnGesture)
    MIREL_METHOD(remove_OnGesture)
    MIREL_METHOD(GetGestureType)

    // --- Overridable, in this order ---
    // The finger count, with exclusivity the count of all touches, then the delegate.
    virtual bool CanBegin(Ref<T> gesture, Ref<IFingerList> touches)
    {
        const int32_t required = this->get_RequiredFingerCount();
        if (touches->get_Count() != required)
            return false;
        if (this->isExclusive)
        {
            Ref<IFingerList> all = ZavodeRereriva::get_Touches();
            if (all.IsNull() || all->get_Count() != required)
                return false;
        }
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(this->recognizerDelegate.Get())))
            return this->recognizerDelegate->CanBegin(Ref<Gesture>(gesture.Get()), touches);
        return true;
    }
    virtual void OnBegin(Ref<T> gesture, Ref<IFingerList> touches) = 0;
    virtual GestureRecognitionState OnRecognize(Ref<T> gesture, Ref<IFingerList> touches) = 0;
    virtual Ref<MirelEngine::GameObject> GetDefaultSelectionForSendMessage(Ref<T> gesture) { return gesture->selection; }
    virtual Ref<T> CreateGesture() { return Mirel::ScriptRuntime::New<T>(); }
    virtual void OnStateChanged(Ref<Gesture>) {}
    virtual Ref<T> FindGestureByCluster(Ref<FingerCluster> cluster)
    {
        for (int32_t i = 0; i < gestures->get_Count(); ++i)
            if (gestures->get_Item(i)->clusterId == cluster->Id)
                return gestures->get_Item(i);
        return nullptr;
    }
    virtual Ref<T> MatchActiveGestureToCluster(Ref<FingerCluster>) { return nullptr; }
    virtual Ref<T> FindFreeGesture()
    {
        for (int32_t i = 0; i < gestures->get_Count(); ++i)
            if (gestures->get_Item(i)->get_State() == GestureRecognitionState::Ready)
                return gestures->get_Item(i);
        return nullptr;
    }
    virtual void Reset(Ref<T> gesture)
    {
        ReleaseFingers(gesture);
        gesture->clusterId = 0;
        gesture->fingerList->Clear();
        gesture->fingers->Clear();
        gesture->set_State(GestureRecognitionState::Ready);
    }
    virtual void Update()
    {
        if (gestures.IsNull())
            return;
        if (this->isExclusive)
            UpdateExclusive();
        else if (this->get_SupportFingerClustering() && IsAliveObject(this->clusterManager.Get()))
            UpdateUsingClusters();
        else if (this->get_RequiredFingerCount() >= 2)
            UpdateExclusive();
        else
            UpdatePerFinger();
    }
    virtual void ProcessCluster(Ref<FingerCluster> cluster)
    {
        if (!FindGestureByCluster(cluster).IsNull())
            return;
        if (cluster->Fingers->get_Count() != this->get_RequiredFingerCount())
            return;
        Ref<T> active = MatchActiveGestureToCluster(cluster);
        if (!active.IsNull())
        {
            active->clusterId = cluster->Id;
            return;
        }
        Ref<T> gesture = FindFreeGesture();
        if (gesture.IsNull())
            return;
        Ref<IFingerList> fingers(cluster->Fingers.Get());
        if (CanBegin(gesture, fingers))
            Begin(gesture, cluster->Id, fingers);
    }
    virtual Ref<IFingerList> GetTouches(Ref<T> gesture)
    {
        if (!this->get_SupportFingerClustering() || !IsAliveObject(this->clusterManager.Get()))
            return ZavodeRereriva::get_Touches();
        Ref<FingerCluster> cluster = this->clusterManager->FindClusterById(gesture->clusterId);
        return Ref<IFingerList>(cluster.IsNull() ? get_EmptyFingerList().Get() : cluster->Fingers.Get());
    }
    // One step of the state machine.
    virtual void UpdateGesture(Ref<T> gesture, Ref<IFingerList> touches)
    {
        switch (gesture->get_State())
        {
        case GestureRecognitionState::Ready:
            return;
        case GestureRecognitionState::Started:
            gesture->set_State(GestureRecognitionState::InProgress);
            [[fallthrough]];
        case GestureRecognitionState::InProgress:
        {
            const GestureRecognitionState next = OnRecognize(gesture, touches);
            if (next == GestureRecognitionState::InProgress)
                this->PickSelection(Ref<Gesture>(gesture.Get()));
            gesture->set_State(next);
            return;
        }
        case GestureRecognitionState::Failed:
        case GestureRecognitionState::Ended:
            if (gesture->get_PreviousState() != gesture->get_State())
                ReleaseFingers(gesture);
            if (this->resetMode == GestureResetMode::EndOfGesture)
                Reset(gesture);
            else if (this->resetMode == GestureResetMode::NoFingers && touches->get_Count() == 0)
                Reset(gesture);
            return;
        }
        this->ReportInvalidState(Ref<Gesture>(gesture.Get()));
    }
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
    MIREL_METHOD(GetDefaultSelectionForSendMessage)
    MIREL_METHOD(CreateGesture)
    MIREL_METHOD(OnStateChanged)
    MIREL_METHOD(FindGestureByCluster)
    MIREL_METHOD(MatchActiveGestureToCluster)
    MIREL_METHOD(FindFreeGesture)
    MIREL_METHOD(Reset)
    MIREL_METHOD(ProcessCluster)
    MIREL_METHOD(GetTouches)
    MIREL_METHOD(UpdateGesture)

    void Start() override
    {
        GestureRecognizer::Start();
        InitGestures();
    }

    // The pool, made once.
    void InitGestures()
    {
        if (!gestures.IsNull())
            return;
        gestures = GestureList::New();
        for (int32_t i = 0; i < this->maxSimultaneousGestures; ++i)
        {
            Ref<T> gesture = CreateGesture();
            gesture->recognizer = Ref<MirelEngine::MonoBehaviour>(this);
            gesture->add_StateChanged(Ref<GestureStateChangedHandler>(
                GestureStateChangedHandler::template Bind<&GestureRecognizerT::StateChangedHook>(
                    Ref<GestureRecognizerT>(this))));
            gestures->Add(gesture);
        }
    }
    void UpdateUsingClusters()
    {
        this->clusterManager->Update();
        Ref<FingerClusterManager::ClusterList> clusters = this->clusterManager->get_Clusters();
        for (int32_t i = 0; i < clusters->get_Count(); ++i)
            ProcessCluster(clusters->get_Item(i));
        for (int32_t i = 0; i < gestures->get_Count(); ++i)
        {
            Ref<T> gesture = gestures->get_Item(i);
            Ref<FingerCluster> cluster = this->clusterManager->FindClusterById(gesture->clusterId);
            Ref<IFingerList> touches(cluster.IsNull() ? get_EmptyFingerList().Get() : cluster->Fingers.Get());
            UpdateGesture(gesture, touches);
        }
    }
    void UpdateExclusive()
    {
        Ref<IFingerList> touches = ZavodeRereriva::get_Touches();
        if (touches.IsNull() || gestures->get_Count() == 0)
            return;
        Ref<T> gesture = gestures->get_Item(0);
        if (gesture->get_State() == GestureRecognitionState::Ready && CanBegin(gesture, touches))
            Begin(gesture, 0, touches);
        UpdateGesture(gesture, touches);
    }
    void UpdatePerFinger()
    {
        Ref<ZavodeRereriva> singleton = ZavodeRereriva::get_Instance();
        if (singleton.IsNull())
            return;
        Ref<FingerList> scratch = ScratchList();
        const int32_t slots = singleton->get_MaxFingers();
        for (int32_t i = 0; i < slots && i < this->maxSimultaneousGestures && i < gestures->get_Count(); ++i)
        {
            Ref<Finger> finger = ZavodeRereriva::GetFinger(i);
            Ref<T> gesture = gestures->get_Item(i);
            scratch->Clear();
            if (finger->get_IsDown())
                scratch->Add(finger);
            Ref<IFingerList> touches(scratch.Get());
            if (gesture->get_State() == GestureRecognitionState::Ready && CanBegin(gesture, touches))
                Begin(gesture, 0, touches);
            UpdateGesture(gesture, touches);
        }
    }
    void ReleaseFingers(Ref<T> gesture)
    {
        Ref<FingerList> fingers = gesture->fingerList;
        for (int32_t i = 0; i < fingers->get_Count(); ++i)
            this->Release(fingers->get_Item(i));
    }
    void Begin(Ref<T> gesture, int32_t clusterId, Ref<IFingerList> touches)
    {
        gesture->clusterId = clusterId;
        gesture->startTime = MirelEngine::Time::get_time();
        for (int32_t i = 0; i < touches->get_Count(); ++i)
        {
            Ref<Finger> finger = touches->get_Item(i);
            gesture->fingerList->Add(finger);
            gesture->fingers->Add(finger->get_Index());
            this->Acquire(finger);
        }
        OnBegin(gesture, touches);
        this->PickStartSelection(Ref<Gesture>(gesture.Get()));
        gesture->set_State(GestureRecognitionState::Started);
    }
    void RaiseEvent(Ref<T> gesture)
    {
        if (onGesture.HasSubscribers())
            onGesture.Raise(gesture);
        this->DeliverEvent(Ref<Gesture>(gesture.Get()), this->sendMessageToSelection == SelectionSendTarget::Default
                                                             ? GetDefaultSelectionForSendMessage(gesture)
                                                             : Ref<MirelEngine::GameObject>());
    }
    MIREL_METHOD(InitGestures)
    MIREL_METHOD(Begin)
    MIREL_METHOD(RaiseEvent)

    // The pooled gestures' StateChanged handler.
    void StateChangedHook(Ref<Gesture> gesture) { OnStateChanged(gesture); }
    MIREL_METHOD(StateChangedHook)

private:
    static bool IsAliveObject(MirelEngine::Object* object)
    {
        return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(object));
    }
    static Ref<FingerList> ScratchList()
    {
        Ref<FingerList> list = tempTouchList;
        if (list.IsNull())
        {
            list = FingerList::New();
            tempTouchList = list;
        }
        return list;
    }
};

// The base of the kinds recognized once: the event is raised when a gesture ends.
template <class T>
class DiscreteGestureRecognizer : public GestureRecognizerT<T>
{
    MIREL_GENERIC_CLASS(DiscreteGestureRecognizer, GestureRecognizerT<T>, "Kits.Gestures", "DiscreteGestureRecognizer", T)

    void OnStateChanged(Ref<Gesture> gesture) override
    {
        GestureRecognizerT<T>::OnStateChanged(gesture);
        if (gesture->get_State() == GestureRecognitionState::Ended)
            this->RaiseEvent(MirelEngine::TypedResults::CastTo<T>(Ref<System::Object>(gesture.GetObject())));
    }
    MIREL_METHOD(OnStateChanged)
};

// The base of the kinds that last: the event is raised when a gesture starts, ends, or fails
// after it had begun; the kind raises the updates itself. A gesture of another kind is a caller's
// mistake: it raises InvalidCastException rather than reaching the handlers as none.
template <class T>
class ContinuousGestureRecognizer : public GestureRecognizerT<T>
{
    MIREL_GENERIC_CLASS(ContinuousGestureRecognizer, GestureRecognizerT<T>, "Kits.Gestures", "ContinuousGestureRecognizer", T)

    void OnStateChanged(Ref<Gesture> gesture) override
    {
        GestureRecognizerT<T>::OnStateChanged(gesture);
        const GestureRecognitionState state = gesture->get_State();
        if (state == GestureRecognitionState::Started || state == GestureRecognitionState::Ended ||
            (state == GestureRecognitionState::Failed && gesture->get_PreviousState() != GestureRecognitionState::Ready))
            this->RaiseEvent(MirelEngine::TypedResults::CastTo<T>(Ref<System::Object>(gesture.GetObject())));
    }
    MIREL_METHOD(OnStateChanged)
};

// The typed recognizer the twist, the game's pinch and its build drag stand on: the continuous
// base under its second name, one class.
template <class T>
using TypedGestureRecognizer = ContinuousGestureRecognizer<T>;

} // namespace Kits::Gestures
