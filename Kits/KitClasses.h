#pragma once

// The script kits' classes, registered into the game's assembly after the framework's.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Kits
{
void RegisterKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The gesture toolbox's recognizers, finger events and settings, which RegisterKitClasses calls in
// their place.
void RegisterGestureRecognizerKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The classic gesture kit's part of that list, which RegisterKitClasses calls in its place.
void RegisterClassicGestureKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The spline and loft kit's classes, which RegisterKitClasses calls in their place.
void RegisterSplineKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The mesh modelling kit's part of that list, which RegisterKitClasses calls in its place.
void RegisterMeshModellingKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The mesh combining kit's classes, which RegisterKitClasses calls in their place.
void RegisterMeshCombiningKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The movie-capture kit's classes, which RegisterKitClasses calls in their place.
void RegisterMovieCaptureKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
}
