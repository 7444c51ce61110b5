#pragma once

// The internal calls of the tween kit (Platform/Tween): the scripts' only road to it. Ids travel
// as the registry's 32-bit ids in signed form; booleans as 0 or 1.
// - "MirelTween.TweenKit::Init(System.Boolean,System.Boolean,MirelTween.LogBehaviour)": starts the
//   kit with its settings (recycling, safe mode, logging); a logging value it does not know is
//   taken as the default. "::get_safeMode()" answers the stored safe mode.
// - "MirelTween.TweenKit::Clear()": kills every live tween and resets the kit's defaults and
//   start; answers how many tweens were killed. "::get_liveCount()": the live tweens.
// - "::INTERNAL_Start(MirelEngine.Vector3&,MirelEngine.Vector3&,System.Single)": a new tween from
//   the start to the end over the seconds; answers its id.
// - "::INTERNAL_StartColor(MirelEngine.Color&,MirelEngine.Color&,System.Single)": the same for the
//   four values of a colour; "::INTERNAL_GetColor(System.Int32,MirelEngine.Color&)" reads them as
//   "::INTERNAL_GetValue" reads three.
// - "::Step(System.Single)": advances every tween.
// - "::INTERNAL_GetValue(System.Int32,MirelEngine.Vector3&)": 1 and the value, or 0 for an id that
//   is not live.
// - "::IsAlive(System.Int32)", "::Kill(System.Int32)", "::SetRelative(System.Int32,System.Boolean)",
//   "::SetLoops(System.Int32,System.Int32,MirelTween.LoopType)": 0 for an id that is not live; a
//   loop type it does not know restarts.
// - "::SetEase(System.Int32,MirelTween.Ease)" (a number it does not know plays straight),
//   "::SetDelay(System.Int32,System.Single)", "::SetFrom(System.Int32,System.Boolean,System.Boolean)"
//   (from, and relative), "::SetIndependentUpdate(System.Int32,System.Boolean)": 0 for an id that
//   is not live.
// - "::IsComplete(System.Int32)": 1 once the tween has played all its loops, 0 before and for an
//   id that is not live.
// - "::StepFrame(System.Single,System.Single)": advances every tween by the scaled seconds, or the
//   unscaled ones for those on independent update.
// - "::StartSequence()": a new sequence's id; "::Append(System.Int32,System.Int32)",
//   "::Join(System.Int32,System.Int32)", "::Insert(System.Int32,System.Single,System.Int32)"
//   place a tween in it (1, or 0 when the registry refuses).
// - "::HasPlayed(System.Int32)": 1 once any of the tween's time has played;
//   "::INTERNAL_SetStart(System.Int32,MirelEngine.Vector3&)" replaces its start (0 for an id that
//   is not live).
// Main thread.
void RegisterTweenBindings();
