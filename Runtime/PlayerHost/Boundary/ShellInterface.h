#pragma once

// The shell's functions that the engine calls (all on the main thread).
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostGraphics.h"

#include <cstdint>
#include <string>

class DisplayConnection;

// Frame driving and the rendering API.
void ShellGfxInited();
void ShellPresent(const MirelFrameStats* stats);
void ShellFramerateChange(int32_t framesPerSecond);
void ShellInitMainScreenRendering();
int32_t MirelSelectedRenderingAPI();
Mirel::Host::GLContext* ShellMainContext();
// The kept Metal bundle and device (nil unless Metal is selected) and the main display's command
// queue (nil until its surface exists).
MirelMetal::NSBundle* ShellMetalBundle();
MirelMetal::MTLDevice* ShellMetalDevice();
MirelMetal::MTLCommandQueue* ShellMainCommandQueue();
RenderSurfaceBase* ShellMainEngineColorBuffer();
RenderSurfaceBase* ShellMainEngineDepthBuffer();
// The engine calls it for a script's quit, from its frame: the shell ends the run and shuts the
// engine down (HostShutdown) in the order its end needs.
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

// The application delegate's main view, the one the engine draws into (null outside a run): the
// touch table reports some views' touches in its coordinates and reads its multi-touch flag.
Mirel::Host::View* ShellMainView();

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
bool KeyboardBridgeWasSubmitted();
void KeyboardBridgeSetInputHidden(bool hidden);

// The motion sensors: started with the engine's graphics, updated before each frame that runs,
// stopped at termination.
void MotionSensorsStart();
void MotionSensorsStop();
void MotionSensorsUpdate();
// Polls the game controllers into joysticks 1 ... 11 and the any-joystick buttons; the touch
// table's publication runs it once a frame.
void JoysticksUpdate();
