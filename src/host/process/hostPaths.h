#pragma once

#include "core/String.h"

// File paths as the operating system takes them. The program's data names files the way a
// case-insensitive file system with '\' separators allowed; these services keep such names
// loadable on Linux.

// The path handed to fopen, stat, mkdir and directory listings: '\' becomes '/'. When the exact
// path does not exist it is resolved one component at a time: the exact name when present, else
// the entry of that folder equal to it without regard to ASCII case (the first in byte order
// when several are). For writing, the folder part is resolved so and the last component is kept
// as given, because it names the file or folder about to be made.
String hostPath(const String& path, bool forWriting = false);

// Absolute: a leading '/' or '\', or ':' as the second character (a drive path from the
// program's data, which stays absolute and is simply not found here).
bool hostIsAbsolutePath(const String& path);

// A regular file exists at the path (after hostPath).
bool hostFileExists(const String& path);

// Makes one folder (after hostPath for writing); false when it could not be made, with the
// system's reason in *reason when asked for. An existing folder counts as made.
bool hostMakeFolder(const String& path, int* reason = nullptr);

// The executable's own path, from /proc/self/exe; empty when it cannot be read.
String hostProgramPath();

// The folder of a program path, ending with its separator, without a last folder component
// that is exactly "Debug" or "Release" ("/show/Release/run" gives "/show/", "/MyDebug/run"
// gives "/MyDebug/"). Both '\' and '/' separate.
String programFolderOf(const String& programPath);

// The program folder: the environment variable SHOW_PROGRAM_DIR when it is set (for tests and
// runs from the build tree), else programFolderOf(hostProgramPath()). Ends with '/' unless empty.
String hostProgramFolder();
