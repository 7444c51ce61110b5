#pragma once

#include "Kits/Gestures/Classic/Fingers/Finger.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// A group of fingers as detectors and recognizers read it: the fingers that are down this pass,
// or one finger alone. The list holds references; the fingers belong to ZavodeRereriva. Main
// thread only.
namespace ClassicGestures
{

class IFingerList
{
    MIREL_INTERFACE(IFingerList, "ClassicGestures", "IFingerList")
    virtual int32_t get_Count() = 0;
    // The n-th finger; an index outside the list raises ArgumentOutOfRangeException.
    virtual Ref<Finger> get_Item(int32_t index) = 0;
    // The means over the fingers in list order; (0, 0) or 0 for an empty list.
    virtual MirelEngine::Vector2 GetAveragePosition() = 0;
    virtual MirelEngine::Vector2 GetAveragePreviousPosition() = 0;
    virtual MirelEngine::Vector2 GetAverageStartPosition() = 0;
    virtual float GetAverageDistanceFromStart() = 0;
    // The finger with the smallest start time, the first of equals; null for an empty list.
    virtual Ref<Finger> GetOldest() = 0;
    // A walk over the fingers in list order.
    virtual Ref<System::Collections::IEnumerator> GetEnumerator() = 0;
    MIREL_METHOD(get_Count)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(GetAveragePosition)
    MIREL_METHOD(GetAveragePreviousPosition)
    MIREL_METHOD(GetAverageStartPosition)
    MIREL_METHOD(GetAverageDistanceFromStart)
    MIREL_METHOD(GetOldest)
    MIREL_METHOD(GetEnumerator)

protected:
    ~IFingerList() = default;
};

class FingerList : public System::Object, public IFingerList
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FingerList, System::Object, "ClassicGestures", "FingerList")
    MIREL_IMPLEMENTS(IFingerList)
    using List = System::Collections::Generic::List<Ref<Finger>>;

    FingerList() { list = List::New(); }
    static Ref<FingerList> New() { return Mirel::ScriptRuntime::New<FingerList>(); }
    // Wraps the given list itself, not a copy.
    static Ref<FingerList> New(Ref<List> fingers);

    MIREL_FIELD_F(Ref<List>, list, Mirel::ScriptRuntime::kFieldPrivate);

    // Appends; a finger already present is appended again.
    void Add(Ref<Finger> finger) { list->Add(finger); }
    void Clear() { list->Clear(); }
    MIREL_METHOD(Add)
    MIREL_METHOD(Clear)

    int32_t get_Count() override { return list->get_Count(); }
    Ref<Finger> get_Item(int32_t index) override { return list->get_Item(index); }
    MirelEngine::Vector2 GetAveragePosition() override;
    MirelEngine::Vector2 GetAveragePreviousPosition() override;
    MirelEngine::Vector2 GetAverageStartPosition() override;
    float GetAverageDistanceFromStart() override;
    Ref<Finger> GetOldest() override;
    Ref<System::Collections::IEnumerator> GetEnumerator() override;
    MIREL_METHOD(get_Count)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(GetAveragePosition)
    MIREL_METHOD(GetAveragePreviousPosition)
    MIREL_METHOD(GetAverageStartPosition)
    MIREL_METHOD(GetAverageDistanceFromStart)
    MIREL_METHOD(GetOldest)
    MIREL_METHOD(GetEnumerator)

private:
    template <MirelEngine::Vector2 Finger::*Member>
    MirelEngine::Vector2 Average();
};

} // namespace ClassicGestures
