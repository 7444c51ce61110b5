#pragma once

// The scripts' notice that canvases are about to render: at the start of each canvas update the
// canvas manager calls the managed "Canvas.SendWillRenderCanvases". A missing method or a stopped
// runtime calls nothing; an exception is logged. Main thread.
void SendWillRenderCanvasesToScripts();

// Hands SendWillRenderCanvasesToScripts to the canvas manager. Run when the scripting runtime
// starts.
void InstallCanvasScripting();
