#pragma once

#include "core/diagnostics.h"

// A debug output that drops every line: the targets whose code logs on every input set it, so
// that a long run does not fill the log.
class SilentSink : public DebugSink {
public:
    void write(const char*) override {}
};
