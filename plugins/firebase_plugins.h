// The Firebase plugins' registration functions, which the executable itself
// exports.
#ifndef NYVEL_PLUGINS_FIREBASE_PLUGINS_H_
#define NYVEL_PLUGINS_FIREBASE_PLUGINS_H_

#include "engine/flutter_windows.h"

#define NYVEL_EXPORT __declspec(dllexport)

extern "C" {
NYVEL_EXPORT void CloudFirestorePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);
NYVEL_EXPORT void FirebaseAuthPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);
NYVEL_EXPORT void FirebaseStoragePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);
}

// NOTE: C++ linkage on purpose: this one is exported under its decorated name.
NYVEL_EXPORT void FirebaseCorePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#endif  // NYVEL_PLUGINS_FIREBASE_PLUGINS_H_
