#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// One finger slot of the gesture kit: its phase this frame and the last, where it went down and
// when, where it is, how it moved and how long it has rested. The singleton (ZavodeRereriva) makes
// the records and is the only caller of Update; everything else reads them. Lists of fingers hold
// references and never own them. Main thread only.
namespace Kits::Gestures
{
using Mirel::ScriptRuntime::Ref;

enum class FingerPhase : int32_t
{
    None = 0,
    Begin = 1,
    Moving = 2,
    Stationary = 3,
};
MIREL_ENUM(FingerPhase, "Kits.Gestures", "FingerPhase")
MIREL_ENUM_VALUES(FingerPhase, {"None", FingerPhase::None}, {"Begin", FingerPhase::Begin},
                  {"Moving", FingerPhase::Moving}, {"Stationary", FingerPhase::Stationary})

// Flags, so that a recognizer can accept several; 0 is no direction.
enum class SwipeDirection : int32_t
{
    None = 0,
    Right = 1,
    Left = 2,
    Up = 4,
    Down = 8,
    UpperLeftDiagonal = 16,
    UpperRightDiagonal = 32,
    LowerRightDiagonal = 64,
    LowerLeftDiagonal = 128,
};
MIREL_ENUM(SwipeDirection, "Kits.Gestures", "SwipeDirection")
MIREL_ENUM_VALUES(SwipeDirection, {"None", SwipeDirection::None}, {"Right", SwipeDirection::Right},
                  {"Left", SwipeDirection::Left}, {"Up", SwipeDirection::Up}, {"Down", SwipeDirection::Down},
                  {"UpperLeftDiagonal", SwipeDirection::UpperLeftDiagonal},
                  {"UpperRightDiagonal", SwipeDirection::UpperRightDiagonal},
                  {"LowerRightDiagonal", SwipeDirection::LowerRightDiagonal},
                  {"LowerLeftDiagonal", SwipeDirection::LowerLeftDiagonal})

class Finger : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Finger, System::Object, "Kits.Gestures", "Finger")
    // The recognizers that use the finger (GestureRecognizer components).
    using RecognizerList = System::Collections::Generic::List<Ref<MirelEngine::MonoBehaviour>>;
    using PropertyMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

    // The word before the index in the text form and in the names of the finger nodes.
    static constexpr const char* kFingerWord = "Finger";
    // How long a finger that stopped still counts as moving, seconds.
    static constexpr float kMovingGraceSeconds = 0.05f;

    Finger();
    static Ref<Finger> New(int32_t index);

    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(FingerPhase, phase, Mirel::ScriptRuntime::kFieldPrivate) = FingerPhase::None;
    MIREL_FIELD_F(FingerPhase, previousPhase, Mirel::ScriptRuntime::kFieldPrivate) = FingerPhase::None;
    MIREL_FIELD_F(MirelEngine::Vector2, position, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, startPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, previousPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, deltaPosition, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, lastMoveTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, distanceFromStart, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(bool, moved, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, filteredOut, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(float, stationaryTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(Ref<RecognizerList>, gestureRecognizers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PropertyMap>, extendedProperties, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Index() const { return index; }
    FingerPhase get_Phase() const { return phase; }
    FingerPhase get_PreviousPhase() const { return previousPhase; }
    bool get_IsDown() const { return phase != FingerPhase::None; }
    bool get_WasDown() const { return previousPhase != FingerPhase::None; }
    bool get_IsMoving() const { return phase == FingerPhase::Moving; }
    bool get_WasMoving() const { return previousPhase == FingerPhase::Moving; }
    bool get_IsStationary() const { return phase == FingerPhase::Stationary; }
    bool get_WasStationary() const { return previousPhase == FingerPhase::Stationary; }
    bool get_Moved() const { return moved; }
    float get_StartTime() const { return startTime; }
    MirelEngine::Vector2 get_StartPosition() const { return startPosition; }
    MirelEngine::Vector2 get_Position() const { return position; }
    MirelEngine::Vector2 get_PreviousPosition() const { return previousPosition; }
    MirelEngine::Vector2 get_DeltaPosition() const { return deltaPosition; }
    float get_DistanceFromStart() const { return distanceFromStart; }
    bool get_IsFiltered() const { return filteredOut; }
    float get_StationaryTime() const { return stationaryTime; }
    Ref<RecognizerList> get_GestureRecognizers() const { return gestureRecognizers; }
    Ref<PropertyMap> get_ExtendedProperties() const { return extendedProperties; }
    MIREL_METHOD(get_Index)
    MIREL_METHOD(get_Phase)
    MIREL_METHOD(get_PreviousPhase)
    MIREL_METHOD(get_IsDown)
    MIREL_METHOD(get_WasDown)
    MIREL_METHOD(get_IsMoving)
    MIREL_METHOD(get_WasMoving)
    MIREL_METHOD(get_IsStationary)
    MIREL_METHOD(get_WasStationary)
    MIREL_METHOD(get_Moved)
    MIREL_METHOD(get_StartTime)
    MIREL_METHOD(get_StartPosition)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(get_PreviousPosition)
    MIREL_METHOD(get_DeltaPosition)
    MIREL_METHOD(get_DistanceFromStart)
    MIREL_METHOD(get_IsFiltered)
    MIREL_METHOD(get_StationaryTime)
    MIREL_METHOD(get_GestureRecognizers)
    MIREL_METHOD(get_ExtendedProperties)

    // "Finger" and the decimal index.
    Ref<System::String> ToString() override;
    MIREL_METHOD(ToString)

    // This frame's answer of the input provider for the slot: the phase, positions and times
    // follow, with the singleton's touch filter asked before a touch may begin.
    void Update(bool down, MirelEngine::Vector2 pos);
    MIREL_METHOD(Update)
};

// What readers of a group of fingers may ask.
class IFingerList
{
    MIREL_INTERFACE(IFingerList, "Kits.Gestures", "IFingerList")
    // The n-th finger; an index outside the list raises ArgumentOutOfRangeException.
    virtual Ref<Finger> get_Item(int32_t index) = 0;
    virtual int32_t get_Count() = 0;
    // Means over the fingers; (0, 0) or 0 for an empty list.
    virtual MirelEngine::Vector2 GetAverageStartPosition() = 0;
    virtual MirelEngine::Vector2 GetAveragePosition() = 0;
    virtual MirelEngine::Vector2 GetAveragePreviousPosition() = 0;
    virtual float GetAverageDistanceFromStart() = 0;
    // The finger with the smallest start time, the first of equals; none for an empty list.
    virtual Ref<Finger> GetOldest() = 0;
    // False for an empty list, else whether every finger is Moving.
    virtual bool AllMoving() = 0;
    // Whether every finger's unit start-to-current direction is within the tolerance of the first
    // finger's (dot at least max(0.1, 1 - tolerance)); true for fewer than two fingers.
    virtual bool MovingInSameDirection(float tolerance) = 0;
    virtual Ref<System::Collections::IEnumerator> GetEnumerator() = 0;
    MIREL_METHOD(get_Item)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(GetAverageStartPosition)
    MIREL_METHOD(GetAveragePosition)
    MIREL_METHOD(GetAveragePreviousPosition)
    MIREL_METHOD(GetAverageDistanceFromStart)
    MIREL_METHOD(GetOldest)
    MIREL_METHOD(AllMoving)
    MIREL_METHOD(MovingInSameDirection)
    MIREL_METHOD(GetEnumerator)

protected:
    ~IFingerList() = default;
};

class FingerList : public System::Object, public IFingerList
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerList, System::Object, "Kits.Gestures", "FingerList")
    MIREL_IMPLEMENTS(IFingerList)
    using List = System::Collections::Generic::List<Ref<Finger>>;

    FingerList() { list = List::New(); }
    static Ref<FingerList> New() { return Mirel::ScriptRuntime::New<FingerList>(); }
    // Wraps the given list itself, not a copy.
    static Ref<FingerList> New(Ref<List> fingers);

    MIREL_FIELD_F(Ref<List>, list, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Finger> get_Item(int32_t index) override { return list->get_Item(index); }
    int32_t get_Count() override { return list->get_Count(); }
    MirelEngine::Vector2 GetAverageStartPosition() override;
    MirelEngine::Vector2 GetAveragePosition() override;
    MirelEngine::Vector2 GetAveragePreviousPosition() override;
    float GetAverageDistanceFromStart() override;
    Ref<Finger> GetOldest() override;
    bool AllMoving() override;
    bool MovingInSameDirection(float tolerance) override;
    Ref<System::Collections::IEnumerator> GetEnumerator() override;
    MIREL_METHOD(get_Item)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(GetAverageStartPosition)
    MIREL_METHOD(GetAveragePosition)
    MIREL_METHOD(GetAveragePreviousPosition)
    MIREL_METHOD(GetAverageDistanceFromStart)
    MIREL_METHOD(GetOldest)
    MIREL_METHOD(AllMoving)
    MIREL_METHOD(MovingInSameDirection)
    MIREL_METHOD(GetEnumerator)

    // Appends; a finger already present is appended again.
    void Add(Ref<Finger> finger) { list->Add(finger); }
    // Removes the first occurrence; false when absent.
    bool Remove(Ref<Finger> finger);
    bool Contains(Ref<Finger> finger);
    void AddRange(Ref<IFingerList> fingers);
    void Clear() { list->Clear(); }
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Contains)
    MIREL_METHOD(AddRange)
    MIREL_METHOD(Clear)

private:
    template <MirelEngine::Vector2 (Finger::*Getter)() const>
    MirelEngine::Vector2 AverageVector();
};

} // namespace Kits::Gestures
