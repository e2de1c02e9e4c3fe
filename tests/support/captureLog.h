#pragma once

#include <string>
#include <vector>

#include "core/diagnostics.h"

// Captures the debug output for one test: the writes joined into lines, and whether a quit
// was posted. Installs itself on construction, clears the quit state on both ends.
class CaptureLog : public DebugSink {
public:
    CaptureLog();
    ~CaptureLog() override;

    void write(const char* text) override;

    const std::vector<std::string>& lines() const { return complete; }
    // Lines that contain the given text.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    bool quit() const { return quitPosted(); }
    void clear();
    std::string joined() const;

private:
    DebugSink* previous;
    std::vector<std::string> complete;
    std::string pending;
};
