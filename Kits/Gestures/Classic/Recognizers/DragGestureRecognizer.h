#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureInputState.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// A drag of one or more fingers as a group: it begins once their average distance from where they
// went down reaches the tolerance, reports every change of their average position, and ends when a
// finger lifts (more fingers than required fail it without an end). The building and joint editors
// hold one each; the singleton makes the default ones. Main thread only.
namespace ClassicGestures
{

class DragGestureRecognizer : public GestureInputState
{
    MIREL_CLASS(DragGestureRecognizer, GestureInputState, "ClassicGestures", "DragGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Drag">)

    using DragHandler = SourceEventHandler<DragGestureRecognizer>;

    // Pixels of average distance from the start before the drag begins.
    MIREL_FIELD(float, moveTolerance) = 5.0f;
    // The change of the average position at the last update.
    MIREL_FIELD_F(MirelEngine::Vector2, MoveDelta, Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f,
                                                                                                               0.0f};
    // The average position at the beginning or at the last raised move.
    MIREL_FIELD_F(MirelEngine::Vector2, lastPosition, Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f,
                                                                                                                  0.0f};
    MIREL_FIELD_F(SourceEvent<DragGestureRecognizer>, OnDragBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<DragGestureRecognizer>, OnDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<DragGestureRecognizer>, OnDragEnd, Mirel::ScriptRuntime::kFieldPrivate);

    MirelEngine::Vector2 get_MoveDelta() const { return MoveDelta; }
    void set_MoveDelta(MirelEngine::Vector2 value) { MoveDelta = value; }
    void add_OnDragBegin(Ref<DragHandler> handler) { OnDragBegin += handler.Get(); }
    void remove_OnDragBegin(Ref<DragHandler> handler) { OnDragBegin -= handler.Get(); }
    void add_OnDragMove(Ref<DragHandler> handler) { OnDragMove += handler.Get(); }
    void remove_OnDragMove(Ref<DragHandler> handler) { OnDragMove -= handler.Get(); }
    void add_OnDragEnd(Ref<DragHandler> handler) { OnDragEnd += handler.Get(); }
    void remove_OnDragEnd(Ref<DragHandler> handler) { OnDragEnd -= handler.Get(); }
    MIREL_METHOD(get_MoveDelta)
    MIREL_METHOD(set_MoveDelta)
    MIREL_METHOD(add_OnDragBegin)
    MIREL_METHOD(remove_OnDragBegin)
    MIREL_METHOD(add_OnDragMove)
    MIREL_METHOD(remove_OnDragMove)
    MIREL_METHOD(add_OnDragEnd)
    MIREL_METHOD(remove_OnDragEnd)

    bool CanBegin(Ref<IFingerList> touches) override;
    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace ClassicGestures
