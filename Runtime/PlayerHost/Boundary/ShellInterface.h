#pragma once

// The shell's functions that the engine calls (all on the main thread).
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGraphics.h"

#include <cstdint>
#include <string>
#include <vector>

class DisplayConnection;

// The engine's touch record: the leading fields of a touch slot, copied out as they stand.
struct TouchRecord
{
    int32_t touchId;
    float screenPos[2];
    float viewPos[2];
    float screenDelta[2];
    float timeDelta;
    int32_t taps;
    int32_t phase;
    int32_t kind;
    float force;
    float maxForce;
    float majorRadius;
    float majorRadiusTolerance;
    float altitude;
    float azimuth;
};
static_assert(sizeof(TouchRecord) == 68, "the engine reads the touch record by its byte layout");

// Frame driving and the rendering API.
void ShellGfxInited();
void ShellPresent(const MirelFrameStats* stats);
void ShellFramerateChange(int32_t framesPerSecond);
void ShellInitMainScreenRendering();
int32_t MirelSelectedRenderingAPI();
Mirel::Host::GLContext* ShellMainContext();
RenderSurfaceBase* ShellMainEngineColorBuffer();
RenderSurfaceBase* ShellMainEngineDepthBuffer();
// The quit handler the engine calls after it shut down for a script's quit.
void ShellQuitApplication();

// Displays.
int32_t ShellDisplayCount();
bool ShellIsDisplayAvailable(Mirel::Host::Screen* screen);
void ShellActivateDisplay(DisplayConnection* connection);
void ShellGetDisplayRenderingSize(Mirel::Host::Screen* screen, int32_t* width, int32_t* height);
Mirel::Host::GLContext* ShellMainDisplayContext();
void ShellStartFrameRendering();
void ShellSetCurrentContext(Mirel::Host::GLContext* context);
Mirel::Host::GLContext* ShellCurrentContext();

// The touch table.
void TouchTableUpdate(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all);
void TouchTablePublish();
void TouchTableReset();
void TouchTableStart();
void TouchTableStop();
int32_t GetPublishedTouchCount();
bool GetPublishedTouch(int32_t index, TouchRecord* out);
int32_t GetActiveTouchCount();
bool IsMultiTouchEnabled();
bool IsMousePresent();
void SetTouchViewMode(Mirel::Host::View* view, int32_t mode);
void RemoveTouchView(Mirel::Host::View* view);
// The frame number of the next publication; safe to read on any thread (the sensor thread does).
uint32_t GetTouchFrame();

// The on-screen keyboard's bridge (keyboard types 0-7; others are the default keyboard).
void KeyboardBridgeCreate(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                          const char* placeholder);
void KeyboardBridgePrepareShow();
void KeyboardBridgeShow();
void KeyboardBridgeHide();
void KeyboardBridgeSetText(const char* text);
std::string KeyboardBridgeGetText(); // UTF-8
bool KeyboardBridgeIsActive();
bool KeyboardBridgeIsDone();
bool KeyboardBridgeWasCanceled();
void KeyboardBridgeSetInputHidden(bool hidden);

// The motion sensors: started with the engine's graphics, updated before each frame that runs,
// stopped at termination.
void MotionSensorsStart();
void MotionSensorsStop();
void MotionSensorsUpdate();
