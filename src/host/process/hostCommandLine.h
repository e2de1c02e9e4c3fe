#pragma once

#include "core/String.h"

// The text the entry point hands on as the program's command line: the arguments after the
// program name joined with single blanks. Quotes are neither added nor removed; the shell has
// removed them already.
String joinCommandLine(int argc, const char* const* argv);
