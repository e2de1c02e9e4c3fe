#pragma once

// Globals of the shell that the modes read or write.

// Set by the show's script word "end"; ends the main loop.
extern bool quitRequested;

// The final state of the set-up dialog's check box "Lyrics in German" (it starts from the key
// isGerman); the show player reads it to choose the German or the English action script.
extern bool germanLyrics;
// The same flag under the name the modes use.
extern bool& lyricsInGerman;
