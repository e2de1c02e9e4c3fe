#pragma once

#include "core/String.h"

// Where data files live: the program folder and the data folders of the configuration.

// The program's folder, ending with its separator; set once by initFileIO.
extern String baseDirectory;

// Start-up of the file layer: checks the zlib library's version, takes the program folder as
// baseDirectory, switches both container flags on (wContainer::setup then sets them for the run)
// and installs the file class's services: the container lookup, the recording of files opened
// for reading, and hostPath as the path policy. The loading-screen step is installed by the
// application.
void initFileIO();

// path = the folder of the kind + name + "." + extension; returns fileExists(path).
// Argument order: out path, name, extension, kind. The kind is compared in lower case: "main"
// is baseDirectory; "qln", "demo", "misc", "music", "textures" and "vrml" take the folder from the
// configuration keys objectPath, demoPath, miscPath, musicPath, texturePath and vrmlPath; any
// other kind, or a missing key, gives baseDirectory. A configured folder that is absolute is used
// as it stands, any other is appended to baseDirectory.
// The name must be a plain file name: one that contains '/', '\', ':' or is ".." would reach
// outside the data folder, so it counts as not found and path is left empty.
bool makeDataPath(String& path, const String& name, const String& extension, const String& kind);

// The path of a file the program names relative to its folder: a relative path is taken from
// baseDirectory, as the data folders are, so that the working folder plays no part; an absolute
// one stays as it is.
String inProgramFolder(const String& path);

// True when the file is a regular file on disk or the data container serves it.
bool fileExists(const String& path);

// While a container is being generated, adds the path to dataContainer; otherwise nothing.
void recordContainerFile(const String& path);

// True when a path the program is about to write climbs above the folder it starts from: a
// relative path (taken from the working folder, or from baseDirectory when it begins with it)
// whose ".." steps lead out of it. Absolute folders a configuration names on purpose stay
// allowed; a relative name that climbs is refused, so that bad configuration or script data
// never makes the program write beside its folder.
bool climbsAboveFolder(const String& path);
