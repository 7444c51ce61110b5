#pragma once

// The rect transform's call into scripts that re-applies the canvas layout's driven values.

namespace UI
{
class RectTransform;
}

// The scripting side of rect transforms: the canvas layout's driven values are re-applied by the
// managed "RectTransform.SendReapplyDrivenProperties", called with the rect transform's twin. A
// missing method or a stopped runtime calls nothing; an exception is logged. Main thread.
void SendReapplyDrivenPropertiesToScripts(UI::RectTransform& rectTransform);

// Hands SendReapplyDrivenPropertiesToScripts to the rect transforms. Run when the scripting runtime
// starts.
void InstallRectTransformScripting();
