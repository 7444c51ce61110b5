#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/IMGUI/GUIObjectStack.h"
#include "ScriptAPI/IMGUI/LayoutItem.h"

// MirelEngine.GUILayoutUtility: the automatic layout of the immediate-mode GUI. In the layout event
// every request appends a record to the owner's tree and gets a dummy rectangle; at the end of that
// event one whole-tree pass computes every rectangle; every later event makes the same requests in
// the same order and each is answered with its record's rectangle. One record per GUI owner and
// one per window, kept for the run. Main thread, inside GUI passes.
namespace MirelEngine
{

// The layout state of one GUI owner or window.
class LayoutRecord final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LayoutRecord, System::Object, "MirelEngine", "LayoutRecord")

    LayoutRecord();
    // The current record, whose fields are repointed rather than the record replaced.
    explicit LayoutRecord(bool empty) { (void)empty; }

    // The box that receives new items.
    MIREL_FIELD(Ref<LayoutBox>, currentBox);
    // The open boxes, the root at the bottom.
    MIREL_FIELD(Ref<GUIObjectStack>, boxStack);
    // Areas and windows laid out on their own.
    MIREL_FIELD(Ref<LayoutBox>, freeBoxes);
};

class GUILayoutUtility final : public System::Object
{
    MIREL_CLASS(GUILayoutUtility, System::Object, "MirelEngine", "GUILayoutUtility")

public:
    using RecordTable = System::Collections::Generic::Dictionary<int32_t, Ref<LayoutRecord>>;
    using BoxFactory = Ref<LayoutBox> (*)();

    static constexpr int32_t kLayoutEvent = 8;
    static constexpr int32_t kUsedEvent = 12;

    // The owner's (or window's) record, made on first sight; current is repointed at it.
    static Ref<LayoutRecord> SelectRecord(int32_t ownerID, bool isWindow);
    static void BeginRecord(int32_t ownerID);
    static void BeginWindowRecord(int32_t windowID, Ref<GUIStyle> style, Ref<LayoutOptionArray> options);

    // The whole-tree passes: the root placed at the screen's size, or at most at its own.
    static void LayoutScreen();
    static void LayoutWindowOrScreen();
    static void LayoutFreeBoxes(Ref<LayoutBox> holder);
    static void LayoutOneBox(Ref<LayoutBox> box);

    template <class T>
    static Ref<LayoutBox> CreateBox()
    {
        static_assert(std::is_base_of_v<LayoutBox, T>, "layout boxes derive from LayoutBox");
        return Ref<LayoutBox>(Mirel::ScriptRuntime::New<T>());
    }
    // Opens a box made by make (layout and used events) or the next recorded one.
    static Ref<LayoutBox> BeginBox(Ref<GUIStyle> style, Ref<LayoutOptionArray> options, BoxFactory make);
    static void EndBox();
    static Ref<LayoutBox> BeginFreeBox(Ref<GUIStyle> style, BoxFactory make);
    template <class T>
    static Ref<LayoutBox> BeginBox(Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
    {
        return BeginBox(style, options, &CreateBox<T>);
    }

    static Rect GetRect(Ref<GUIContent> content, Ref<GUIStyle> style)
    {
        return ReserveContentRect(content, style, nullptr);
    }
    static Rect GetRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
    {
        return ReserveContentRect(content, style, options);
    }
    static Rect GetRect(float width, float height, Ref<GUIStyle> style, Ref<LayoutOptionArray> options)
    {
        return ReserveSizedRect(width, width, height, height, style, options);
    }
    static Rect ReserveContentRect(Ref<GUIContent> content, Ref<GUIStyle> style, Ref<LayoutOptionArray> options);
    static Rect ReserveSizedRect(float minWidth, float maxWidth, float minHeight, float maxHeight, Ref<GUIStyle> style,
                                 Ref<LayoutOptionArray> options);

    // The style of gaps, made once; never stretches.
    static Ref<GUIStyle> GapStyle();
    static Ref<LayoutRecord> Current();

    static Rect GetWindowRect(int32_t windowID)
    {
        Rect result{};
        s_GetWindowRect(windowID, BindingOf<Mirel::ScriptRuntime::BindingRect>(result));
        return result;
    }
    static void MoveWindow(int32_t windowID, Rect rect)
    {
        s_MoveWindow(windowID, BindingOf<Mirel::ScriptRuntime::BindingRect>(rect));
    }

    static int32_t CurrentEventType();
    static Rect DummyRect() { return RectCtor(0.0f, 0.0f, 1.0f, 1.0f); }

    MIREL_STATIC_FIELD_F(Ref<RecordTable>, s_StoredLayouts, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RecordTable>, s_StoredWindows, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LayoutRecord>, s_Current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GUIStyle>, s_GapStyle, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(
        s_GetWindowRect, void(int32_t, Mirel::ScriptRuntime::BindingRect*),
        "MirelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(
        s_MoveWindow, void(int32_t, const Mirel::ScriptRuntime::BindingRect*),
        "MirelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,MirelEngine.Rect&)");

private:
    static Ref<LayoutRecord> RecordFor(int32_t id, bool isWindow);
    static void Repoint(Ref<LayoutRecord> record);
    static Ref<LayoutBox> OpenBox(Ref<LayoutBox> box);
};

} // namespace MirelEngine
