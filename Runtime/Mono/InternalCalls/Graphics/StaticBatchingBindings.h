#pragma once

// The internal calls of the managed StaticBatchingUtility ("MirelEngine.StaticBatchingUtility::...").
void RegisterStaticBatchingBindings();
