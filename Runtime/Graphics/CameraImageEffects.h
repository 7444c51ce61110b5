#pragma once

// How behaviours hang image effects on the camera of their game object.

class Component;
class Object;
class RenderTexture;

// Called by a camera after it rendered, with the behaviour and the source and destination render
// textures (null for the screen).
using ImageEffectCallback = void (*)(Object* behaviour, RenderTexture* source, RenderTexture* destination);

// How behaviours hang image effects on a camera (class 20) of their game object. The camera
// class installs it at its initialisation (the camera's image filters, ordered by the behaviour's
// component index); null before that, and then no effect is registered. Main thread.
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
