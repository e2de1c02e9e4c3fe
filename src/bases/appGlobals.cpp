/*
 * Defines the shell's flags; lyricsInGerman is bound to germanLyrics, so a write through either
 * name shows in both.
 */
#include "bases/appGlobals.h"

bool quitRequested = false;
bool germanLyrics = false;
bool& lyricsInGerman = germanLyrics;
