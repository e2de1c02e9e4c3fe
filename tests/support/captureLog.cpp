/*
 * Stands in for the current debug sink while it lives, gathers what is written into lines and puts
 * the previous sink back at the end, so nested captures must end in reverse order.
 */
#include "support/captureLog.h"

CaptureLog::CaptureLog() : previous(getDebugSink())
{
    setDebugSink(this);
    clearQuit();
}

CaptureLog::~CaptureLog()
{
    setDebugSink(previous);
    clearQuit();
}

void CaptureLog::write(const char* text)
{
    // A line may arrive in pieces: "ab" and then "c\n" give the single line "abc".
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            complete.push_back(pending);
            pending.clear();
        } else {
            pending += *c;
        }
    }
}

int CaptureLog::count(const std::string& text) const
{
    int n = 0;
    for (const auto& line : complete) {
        if (line.find(text) != std::string::npos) ++n;
    }
    return n;
}

void CaptureLog::clear()
{
    complete.clear();
    pending.clear();
    clearQuit();
}

std::string CaptureLog::joined() const
{
    std::string all;
    for (const auto& line : complete) all += line + "\n";
    return all + pending;
}
