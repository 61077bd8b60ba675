#pragma once
// Symbol visibility of the stand-in host library.
#if defined(_WIN32)
#if defined(SIMHOST_BUILDING)
#define SIMHOST_API __declspec(dllexport)
#else
#define SIMHOST_API __declspec(dllimport)
#endif
#else
#define SIMHOST_API __attribute__((visibility("default")))
#endif

// Exports of a plug-in (entry points the host resolves by name).
#if defined(_WIN32)
#define PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif
