#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/String.h"

// A text or a block of bytes shipped with the game; scripts read it as a string or as bytes. The
// base of the script asset (MonoScript) and of shaders, which reuse its text and its three virtual
// operations. The script holds any bytes, zero bytes included. Owned by the object system; main
// thread, except that the loading thread fills objects it has not handed over yet.
class TextAsset : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49)

public:
    explicit TextAsset(MemoryLabel label);

    // Slot 23: replaces the script with a copy of the text; the flag is not used. True.
    virtual bool SetScriptText(const core::string& text, bool flag);
    // Slot 24: the first form with the flag false; shaders override it.
    virtual bool SetScriptText(const core::string& text);
    // Slot 25: a shared empty string, the same object on every call; scripts and shaders override.
    virtual const core::string& GetScriptClassName() const;

    // Stores the text without the virtual call, for overrides of SetScriptText.
    void SetScriptDontDirty(const core::string& text) { m_Script = text; }

    const core::string& GetScript() const { return m_Script; }
    const core::string& GetPathName() const { return m_PathName; }
    void SetPathName(const core::string& pathName) { m_PathName = pathName; }

private:
    core::string m_PathName;
    core::string m_Script;
};
