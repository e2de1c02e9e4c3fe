#include "host/process/hostSignals.h"

#include <csignal>

#include "core/diagnostics.h"

// Present when the program is built with the address or leak sanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM};

void onStopSignal(int signalNumber) { postQuitFromSignal(signalNumber); }

} // namespace

void installStopSignalHandlers()
{
    for (int signalNumber : stopSignals) {
        struct sigaction current = {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signalNumber, &action, nullptr);
    }
}

const char* stopSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "a signal";
    }
}

void endByStopSignal()
{
    int signalNumber = quitSignal();
    if (signalNumber == 0) return;
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
