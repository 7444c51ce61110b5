/*
 * Registers the movie capture kit's classes with the given assembly image, one RegisterClass call
 * per type and in the order written.
 */
#include "Kits/KitClasses.h"

#include "Kits/MovieCapture/ListenerAudioCapture.h"
#include "Kits/MovieCapture/MovieCaptureBase.h"
#include "Kits/MovieCapture/MovieCaptureFromCamera.h"
#include "Kits/MovieCapture/MovieCaptureFromScene.h"
#include "Kits/MovieCapture/MovieCaptureFromTexture.h"
#include "Kits/MovieCapture/MovieCapturePanel.h"
#include "Kits/MovieCapture/MovieCapturePlugin.h"
#include "Kits/MovieCapture/MovieCaptureSetting.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Kits
{
// The list is kept by hand: a class added to the kit needs its header included above, because
// RegisterClass is instantiated with the class itself, and a line of its own here.
void RegisterMovieCaptureKitClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using Mirel::ScriptRuntime::RegisterClass;
    RegisterClass<MovieCapture::MovieCapturePlugin>(image);
    RegisterClass<MovieCapture::ListenerAudioCapture>(image);
    RegisterClass<MovieCapture::MovieCaptureBase>(image);
    RegisterClass<MovieCapture::MovieCaptureFromCamera>(image);
    RegisterClass<MovieCapture::MovieCaptureFromScene>(image);
    RegisterClass<MovieCapture::MovieCaptureFromTexture>(image);
    RegisterClass<MovieCapture::MovieCapturePanel>(image);
    RegisterClass<MovieCapture::MovieCaptureSetting>(image);
}
} // namespace Kits
