#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdint>

// The internal calls of the scripts' on-screen keyboard ("MirelEngine.TouchScreenKeyboard::...").
// The managed keyboard holds its native keyboard in its first field, null until the constructor
// made one and again after Destroy. The platform has one keyboard: text, shown, done and cancelled
// are the shell's single keyboard's, and a managed keyboard only decides whether they are asked.
// Without a native keyboard the calls answer false or the empty string, or do nothing; none of
// them raises. Main thread.
void RegisterTouchScreenKeyboardBindings();

// What a script opens the keyboard with.
struct TouchScreenKeyboardRequest
{
    int32_t keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
};

// The native keyboard lives in the player, above this layer, which fills these at start-up. Until
// it does (and in processes without a shell) opening a keyboard makes none.
struct TouchScreenKeyboardServices
{
    // Makes the native keyboard and opens the shell's keyboard with the request; null when it
    // cannot.
    void* (*open)(const char* text, const TouchScreenKeyboardRequest& request, const char* placeholder) = nullptr;
    // Deletes what open made.
    void (*destroy)(void* keyboard) = nullptr;
    core::string (*getText)(void* keyboard) = nullptr;
    void (*setText)(void* keyboard, const char* text) = nullptr;
    bool (*isActive)(void* keyboard) = nullptr;
    void (*setActive)(void* keyboard, bool active) = nullptr;
    bool (*isDone)(void* keyboard) = nullptr;
    bool (*wasCanceled)(void* keyboard) = nullptr;
    // Finished by its return key or Done button.
    bool (*wasSubmitted)(void* keyboard) = nullptr;
    // Whether the shell hides the keyboard's own text field; no keyboard needed.
    void (*setInputHidden)(bool hidden) = nullptr;
};
void SetTouchScreenKeyboardServices(const TouchScreenKeyboardServices& services);
