#include "core/diagnostics.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/String.h"

namespace {

std::atomic<bool> stderrWithinLine{false};

class StderrSink : public DebugSink {
public:
    void write(const char* text) override
    {
        size_t length = std::strlen(text);
        if (length == 0) return;
        // Set before the write, which a signal may interrupt part way.
        stderrWithinLine.store(true);
        std::fputs(text, stderr);
        std::fflush(stderr);
        stderrWithinLine.store(text[length - 1] != '\n');
    }
};

StderrSink stderrSink;
DebugSink* currentSink = nullptr;
MessageBoxHook boxHook = nullptr;
std::atomic<bool> quitFlag{false};
std::atomic<bool> fatalFlag{false};
// Written by a signal handler, on whichever thread the signal reached (two signals can be handled
// on two threads at once); the quit flag stored after it publishes it to the pumps.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "the quit flag is set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "the stop signal is recorded from a signal handler");
void (*wakeHook)() = nullptr;

} // namespace

void setDebugSink(DebugSink* sink) { currentSink = sink; }

DebugSink* getDebugSink() { return currentSink ? currentSink : &stderrSink; }

void debugOutput(const char* text) { getDebugSink()->write(text); }

bool standardErrorWithinLine() { return stderrWithinLine.load(); }

void debugLog(const String& message) { debugLog(message.getText()); }

void debugLog(const char* message)
{
    debugOutput(message);
    debugOutput("\n");
}

void setMessageBoxHook(MessageBoxHook hook) { boxHook = hook; }

void fatalError(const String& message) { fatalErrorBox(message.getText(), message, BoxIcon::Warning); }

void fatalError(const char* message) { fatalError(String(message)); }

void fatalErrorBox(const char* caption, const String& message, BoxIcon icon)
{
    debugLog(message);
    markFatal();
    // Reports that repeat every frame or every element must not stack boxes: once the quit is
    // pending the run is ending anyway, and later reports only reach the log.
    if (!quitFlag.load() && boxHook) boxHook(caption, message.getText(), icon);
    postQuit();
}

void postQuit()
{
    quitFlag.store(true);
    if (wakeHook) wakeHook();
}

bool quitPosted() { return quitFlag.load(); }

int postQuitFromSignal(int signalNumber)
{
    int recorded = stopSignal.load();
    while ((recorded == 0 || (recorded == SIGHUP && signalNumber != SIGHUP)) &&
           !stopSignal.compare_exchange_weak(recorded, signalNumber)) {
    }
    quitFlag.store(true);
    return recorded;
}

int quitSignal() { return stopSignal.load(); }

void clearQuit()
{
    quitFlag.store(false);
    fatalFlag.store(false);
    stopSignal.store(0);
}

bool fatalReported() { return fatalFlag.load(); }

void markFatal() { fatalFlag.store(true); }

void setQuitWakeHook(void (*hook)()) { wakeHook = hook; }

String systemReason(int code) { return String(std::generic_category().message(code).c_str()); }
