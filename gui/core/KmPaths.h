#pragma once

#include "gui/core/KmString.h"

// Paths of the running program.

// The full path of the running executable. Computed once per process on first use and kept
// until exit; safe to call from several threads at once (each call returns its own copy).
KmString kmModuleFilePath();

// `path` cut before its last "/" or "\" (whichever comes later); a path without either comes
// back whole.
KmString kmPathFolder(const KmString& path);

// The folder of the running executable: kmPathFolder(kmModuleFilePath()).
KmString kmApplicationFolder();
