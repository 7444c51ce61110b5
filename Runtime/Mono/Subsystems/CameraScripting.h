#pragma once

// The camera events scripts receive: before culling, before rendering and after rendering.

class Camera;

// The scripts' camera events: before a camera culls, before it renders and after it has rendered,
// the render loop's hooks call the managed "Camera.FireOnPreCull", "FireOnPreRender" and
// "FireOnPostRender" with the camera's twin. A missing method or a stopped runtime calls nothing;
// an exception is logged. Main thread.
void SendCameraPreCullToScripts(Camera& camera);
void SendCameraPreRenderToScripts(Camera& camera);
void SendCameraPostRenderToScripts(Camera& camera);

// Installs the three as the camera library's script hooks. Run when the scripting runtime starts.
void InstallCameraScripting();
