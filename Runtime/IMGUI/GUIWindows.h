#pragma once

// The immediate-mode GUI's windows: declared every frame, kept per display with their rectangles,
// depth order and focus, at most one modal; routed input, drawing, layout and dragging.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Modules/IMGUIBehaviourCalls.h"

#include <cstdint>
#include <string>
#include <vector>

class GUIState;
struct GUIContent;

// One window. Its managed function, skin and style are held by strong handles (roots the
// collector sees) from its declaration until the end of the pass; the title is a native copy.
struct GUIWindow
{
    GUIWindow() { matrix.SetIdentity(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    ~GUIWindow();
    void ReleaseHandles();

    int32_t id = 0;
    ObjectGUIState objectState;
    Rectf rect;
    int32_t depth = -1;
    std::u16string titleText;
    std::u16string titleTooltip;
    int32_t titleImage = 0;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f matrix;
    bool enabled = true;
};

// A display's windows, index 0 the front-most, and the modal one. Owned by the display's GUI
// state or keyboard state (one of them at a time).
struct GUIWindowList
{
    GUIWindowList() = default;
    GUIWindowList(const GUIWindowList&) = delete;
    GUIWindowList& operator=(const GUIWindowList&) = delete;
    ~GUIWindowList();

    GUIWindow* Find(int32_t id) const;
    void Sort();
    void ReleaseHandles();

    std::vector<GUIWindow*> windows;
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    GUIWindow* modalWindow = nullptr;
};

// The managed references a declaration passes; each a new strong handle the window takes over.
struct GUIWindowHandles
{
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
};

// GUI.Window and GUI.ModalWindow: the window's rectangle (moved windows keep theirs once).
Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, const GUIWindowHandles& handles,
               const GUIContent& title, bool forceRect, bool modal);
// Inside a window function: dragging the window by the given area.
void DragWindow(GUIState& state, const Rectf& dragRect);
Rectf GetWindowRect(GUIState& state, int32_t id);
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);

// The GUI pass's window steps.
void BeginWindows(GUIState& state, bool resetClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
void DrawModalWindow(GUIState& state);
GUIWindow* FindFocusedWindow(GUIState& state);
void RequestWindowFocus(GUIState& state, int32_t windowID);
void ReleaseWindowReferences(GUIWindowList* list);
bool HasModalWindow(const GUIState& state);
