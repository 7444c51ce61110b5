#pragma once

class Component;
class Object;

// Called by a camera after it rendered, with the behaviour and the source and destination render
// textures (null for the screen).
using ImageEffectCallback = void (*)(Object* behaviour, Object* source, Object* destination);

// How behaviours hang image effects on a camera (class 20) of their game object. The camera
// module installs it; null while there are no cameras, and then no effect is registered. Main
// thread.
class ICameraImageEffects
{
public:
    virtual void AddImageEffect(Component& camera, ImageEffectCallback callback, Object* behaviour, bool opaque,
                                bool transformsToLDR) = 0;
    virtual void RemoveImageEffect(Component& camera, ImageEffectCallback callback, Object* behaviour) = 0;

protected:
    ~ICameraImageEffects() = default;
};

ICameraImageEffects* GetCameraImageEffects();
void SetCameraImageEffects(ICameraImageEffects* effects);
