#include "host/process/hostSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "core/diagnostics.h"

// Present when the program is built with the address or leak sanitizer.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Set by endByStopSignal: the run's work is done, and a stop signal is only recorded.
volatile std::sig_atomic_t runWorkDone = 0;

// The one line of an end at once, made up before any signal comes: the handler only writes it.
// It starts with the "\n" that ends a line cut short, which is left out when none is.
const char* endedAtOnceLine(int signalNumber)
{
#define SHOW_AT_ONCE_LINE(name)                                                                                     \
    "\nWinMain - stopped at once by a second stop signal (" name "): what was not yet written is lost, the frames " \
    "written are whole\n"
    switch (signalNumber) {
    case SIGINT: return SHOW_AT_ONCE_LINE("SIGINT");
    case SIGTERM: return SHOW_AT_ONCE_LINE("SIGTERM");
    default: return SHOW_AT_ONCE_LINE("SIGHUP");
    }
#undef SHOW_AT_ONCE_LINE
}

// Writes the line to standard error if it can be written at once, else drops it: the end at once
// must not wait for a pipe that nobody reads or a terminal whose output is stopped. Non-blocking
// is a mark of the open file, which others may share (the shell on the same terminal, the rest
// of a pipeline), so it is set for this one write only. Nor may the terminal of a background job
// stop the process for the write (stty tostop): with the terminal's stop signal blocked, the
// line is written.
void writeWithoutWaiting(const char* line)
{
    size_t length = 0;
    while (line[length] != 0) ++length;
    int flags = fcntl(STDERR_FILENO, F_GETFL);
    if (flags == -1) return;
    if (!(flags & O_NONBLOCK) && fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK) == -1) return;
    sigset_t terminalStop;
    sigset_t before;
    sigemptyset(&terminalStop);
    sigaddset(&terminalStop, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &terminalStop, &before);
    ssize_t written = write(STDERR_FILENO, line, length);
    (void)written;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!(flags & O_NONBLOCK)) fcntl(STDERR_FILENO, F_SETFL, flags);
}

// Ends the process by the signal being handled, from its handler: only async-signal-safe calls,
// none of which waits. The signal is blocked while its handler runs, so it is unblocked for the
// raise to end the process here rather than after the handler returns.
void endAtOnce(int signalNumber)
{
    const char* line = endedAtOnceLine(signalNumber);
    writeWithoutWaiting(standardErrorWithinLine() ? line : line + 1);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
    raise(signalNumber);
}

// How long after a stop request its sender's repeat of the same signal is the same request. A
// sender that stops a program and then its process group (timeout, a supervisor) sends the
// signal twice microseconds apart, and the handler takes the second some tens of microseconds
// after the first, once the first's handler has run or on another thread; a busy machine can
// keep that thread from a processor for a scheduler's period, some tens of milliseconds. A
// person who sends the signal again, on seeing the program still running, does so hundreds of
// milliseconds later. A repeat while the first is still pending is folded into it by the system.
constexpr long long sameRequestNanoseconds = 100'000'000;

// Who sent a signal: the kind of sending (si_code), and the process and user that sent it.
struct Sender {
    int code;
    pid_t process;
    uid_t user;
    bool operator==(const Sender&) const = default;
};

// The request SIGINT or SIGTERM last made, and when its handler took it (0: none yet).
struct Request {
    Sender sender;
    long long takenAt;
};

// Guarded by requestsGuard. A handler that holds it has the stop signals blocked, so only a
// handler on another thread, which a signal sent to the process can reach while the first runs,
// ever waits for it, and only for a few instructions.
Request requests[2];
std::atomic_flag requestsGuard = ATOMIC_FLAG_INIT;

// Whether a SIGINT or SIGTERM repeats the request its sender made with it a moment ago; else it
// is recorded as a request of its own. A signal the kernel sends never repeats one: it sends one
// SIGINT for each Ctrl-C typed on the terminal, so two of them are two presses, and one typed
// while the last is still pending is folded into it by the system. Taking two presses a moment
// apart for one could only hide a person's second Ctrl-C.
bool repeatsARequest(int signalNumber, const siginfo_t& info)
{
    if (signalNumber != SIGINT && signalNumber != SIGTERM) return false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long takenAt = now.tv_sec * 1'000'000'000LL + now.tv_nsec;
    Sender sender{info.si_code, info.si_pid, info.si_uid};
    bool sentByKernel = info.si_code > 0;
    Request& request = requests[signalNumber == SIGINT ? 0 : 1];
    while (requestsGuard.test_and_set(std::memory_order_acquire)) {
    }
    bool repeat = !sentByKernel && request.takenAt != 0 && request.sender == sender &&
                  takenAt - request.takenAt < sameRequestNanoseconds;
    if (!repeat) request = {sender, takenAt};
    requestsGuard.clear(std::memory_order_release);
    return repeat;
}

void onStopSignal(int signalNumber, siginfo_t* info, void*)
{
    // A sender that repeats its signal at once asks once: timeout sends it to the program and
    // then to its process group, which the program is in.
    if (repeatsARequest(signalNumber, *info)) return;
    // Only a person asks for "now", with a second Ctrl-C or kill after an earlier one. A hang-up
    // comes from a closing terminal or session, or after SIGTERM from a service stop, and leaves
    // the orderly end alone; nor is it the earlier request when it comes first, as it does when it
    // is pending together with SIGINT or SIGTERM (the lowest-numbered signal is delivered first).
    int earlier = postQuitFromSignal(signalNumber);
    bool secondRequest = signalNumber != SIGHUP && (earlier == SIGINT || earlier == SIGTERM);
    if (secondRequest && !runWorkDone) endAtOnce(signalNumber);
}

} // namespace

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

void installStopSignalHandlers()
{
    runWorkDone = 0;
    for (Request& request : requests) request = {};
    for (int signalNumber : stopSignals) {
        struct sigaction current = {};
        sigaction(signalNumber, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction action = {};
        action.sa_sigaction = onStopSignal;
        // One handler at a time on a thread: a second signal waits for the first one's record.
        sigemptyset(&action.sa_mask);
        for (int other : stopSignals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART | SA_SIGINFO;
        sigaction(signalNumber, &action, nullptr);
    }
}

const char* stopSignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
    }
}

void endByStopSignal()
{
    runWorkDone = 1;
    int signalNumber = quitSignal();
    if (signalNumber == 0) return;
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}
