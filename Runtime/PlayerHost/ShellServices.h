#pragma once

#include <cstddef>
#include <cstdint>

// The engine's side of the shell's small services: opening URLs and the device and system facts
// the engine asks for. Main thread.

// Opens an http or https URL with the system (the desktop's browser); any other text, a file URL
// or a command among them, opens nothing.
void HostOpenURL(const char* url);

// "UNKNOWN" when the machine does not name its architecture.
const char* GetProcessorArchitecture();
// Physical memory in MiB, taken once (0 when the system does not say).
int32_t GetSystemMemoryMB();
// The system language as the engine's number.
int GetSystemLanguageNumber();
// The MD5 digest of the bytes into 16 bytes; always true.
bool ComputeMD5(const void* data, size_t length, uint8_t* output);

// Forwarded device facts.
int32_t HostGetProcessorCount();
const char* HostGetDeviceModel();
const char* HostGetUniqueDeviceIdentifier();
const char* HostGetDeviceName();
const char* HostGetSystemName();
const char* HostGetSystemVersion();
const char* HostGetDocumentsPath();
const char* HostGetLaunchStoryboardName();
