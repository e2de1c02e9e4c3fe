/*
 * Builds the line from argv[1] onwards; without arguments it is empty.
 */
#include "host/process/hostCommandLine.h"

String joinCommandLine(int argc, const char* const* argv)
{
    String line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}
