#pragma once

#include <string>

#include "core/diagnostics.h"

// The debug output of a tool's run, kept to be shown only when the run fails (or read, as the
// file counts read the loading screen's count from it).
class KeptDebugOutput : public DebugSink {
public:
    void write(const char* text) override { kept += text; }
    std::string kept;
};
