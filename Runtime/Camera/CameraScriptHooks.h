#pragma once

// The scripts' camera callbacks as the render loop reaches them. The camera library sits below
// scripting, so the scripting side installs a table of three functions at start-up and the camera
// code calls them through the Invoke functions here: before a camera culls, before it renders and
// after it has rendered. With no table installed (a player without scripts, or a test of the
// camera alone) the Invoke functions do nothing. Main thread.
class Camera;

struct CameraScriptHooks
{
    void (*preCull)(Camera&) = nullptr;
    void (*preRender)(Camera&) = nullptr;
    void (*postRender)(Camera&) = nullptr;
};

// Installs the table, kept by address (it must outlive its installation); null uninstalls. A null
// member of an installed table is skipped like an absent table.
void SetCameraScriptHooks(const CameraScriptHooks* hooks);

void InvokeCameraPreCullHook(Camera& camera);
void InvokeCameraPreRenderHook(Camera& camera);
void InvokeCameraPostRenderHook(Camera& camera);
