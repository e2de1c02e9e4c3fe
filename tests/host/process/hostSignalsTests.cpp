// The stop signals' handler, with real signals raised in the test process: SIGINT, SIGTERM and
// SIGHUP post the quit and are remembered, and a signal the process was started with ignored
// stays ignored. A SIGINT or SIGTERM after an earlier one, while the run is ending in order, ends
// the process at once by that signal (seen in a child process), without waiting for standard
// error; a hang-up never does, nor counts as the earlier one, nor does a sender's repeat of its
// signal at once, unless the kernel sent it for a Ctrl-C. Once the run's work is done, a signal
// is only recorded.
// How the program ends by the signal is shown by the program-level tests.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "host/process/hostSignals.h"

namespace {

class HostSignals : public ::testing::Test {
protected:
    void SetUp() override { clearQuit(); }
    void TearDown() override
    {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
        clearQuit();
    }
};

TEST_F(HostSignals, StopSignalPostsTheQuit)
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        clearQuit();
        installStopSignalHandlers();
        std::raise(signalNumber);
        EXPECT_TRUE(quitPosted());
        EXPECT_EQ(quitSignal(), signalNumber);
    }
    EXPECT_STREQ(stopSignalName(SIGHUP), "SIGHUP");
    // A new run forgets it.
    clearQuit();
    EXPECT_EQ(quitSignal(), 0);
}

// Waits that long, also when signals come meanwhile.
void sleepFor(double seconds)
{
    timespec left{time_t(seconds), long((seconds - double(time_t(seconds))) * 1e9)};
    while (nanosleep(&left, &left) != 0) {
    }
}

// How long after a stop signal a person sends it again, at the quickest: a sender's repeat that
// soon is the same request.
constexpr double aPersonsSecondRequest = 0.3;

// Raises the signal, and again as a person sends it a second time.
void raiseTwiceAsAPerson(int signalNumber)
{
    std::raise(signalNumber);
    sleepFor(aPersonsSecondRequest);
    std::raise(signalNumber);
}

// How the signals of a run come: one after another, or pending together while the process
// cannot take them (a busy machine, a stopped job, a session or service that sends two at once),
// when the system delivers the lower-numbered one first, SIGHUP (1) before SIGINT (2) and
// SIGTERM (15). One after another, a SIGINT or SIGTERM that repeats the one before it comes as a
// person sends it again.
struct SentSignals {
    std::vector<int> sent;
    bool pendingTogether;
};

std::string describe(const SentSignals& signals)
{
    std::string text;
    for (int signalNumber : signals.sent) text += std::string(text.empty() ? "" : ", ") + stopSignalName(signalNumber);
    return text + (signals.pendingTogether ? ", pending together" : "");
}

void send(const SentSignals& signals)
{
    sigset_t stop;
    sigemptyset(&stop);
    for (int signalNumber : signals.sent) sigaddset(&stop, signalNumber);
    if (signals.pendingTogether) pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    int before = 0;
    for (int signalNumber : signals.sent) {
        bool repeat = signalNumber == before && signalNumber != SIGHUP && !signals.pendingTogether;
        if (repeat) sleepFor(aPersonsSecondRequest);
        std::raise(signalNumber);
        before = signalNumber;
    }
    if (signals.pendingTogether) pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

// A SIGINT or SIGTERM after an earlier SIGINT or SIGTERM cuts the orderly end short, and the
// process dies of it after saying what that costs, whatever hang-ups came between.
TEST_F(HostSignals, SecondStopSignalEndsTheProcessAtOnce)
{
    for (const SentSignals& signals :
         {SentSignals{{SIGINT, SIGINT}, false}, SentSignals{{SIGTERM, SIGINT}, false},
          SentSignals{{SIGINT, SIGTERM}, false}, SentSignals{{SIGHUP, SIGTERM, SIGINT}, false},
          SentSignals{{SIGINT, SIGHUP, SIGTERM}, false}}) {
        SCOPED_TRACE(describe(signals));
        int second = signals.sent.back();
        std::string line = std::string("WinMain - stopped at once by a second stop signal \\(") +
                           stopSignalName(second) + "\\): what was not yet written is lost";
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                send(signals);
                std::exit(0);
            },
            ::testing::KilledBySignal(second), line);
    }
}

// Who sends a signal: this process; another one, which sends all of a case's signals from
// another process; or the terminal, where a Ctrl-C is typed, for which the kernel sends SIGINT
// to the terminal's job in the foreground, this process in a session of its own.
enum class From { thisProcess, anotherProcess, terminal };

struct Sent {
    int signalNumber;
    From from;
    double afterSeconds = 0; // after the signal before it was taken
};

// Sends the signals in their order from their senders, each after the one before it was taken.
// Returns false when a sender could not be set up.
bool sendFrom(const std::vector<Sent>& signals)
{
    int terminal = -1;
    if (std::any_of(signals.begin(), signals.end(), [](const Sent& s) { return s.from == From::terminal; })) {
        if (setsid() < 0) return false;
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        // The session's first terminal becomes its controlling terminal.
        if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0 || open(ptsname(terminal), O_RDWR) < 0)
            return false;
    }
    // The other process sends each signal it is told, and says when it has.
    int orders[2];
    int done[2];
    if (pipe(orders) != 0 || pipe(done) != 0) return false;
    pid_t receiver = getpid();
    if (fork() == 0) {
        // It ends with the receiver, whose end of the orders then closes.
        close(orders[1]);
        close(done[0]);
        int signalNumber = 0;
        while (read(orders[0], &signalNumber, sizeof signalNumber) == sizeof signalNumber) {
            kill(receiver, signalNumber);
            if (write(done[1], &signalNumber, sizeof signalNumber) != sizeof signalNumber) break;
        }
        _exit(0);
    }
    for (const Sent& s : signals) {
        sleepFor(s.afterSeconds);
        if (s.from == From::thisProcess) {
            std::raise(s.signalNumber);
        } else if (s.from == From::anotherProcess) {
            int answer = 0;
            if (write(orders[1], &s.signalNumber, sizeof s.signalNumber) != sizeof s.signalNumber ||
                read(done[0], &answer, sizeof answer) != sizeof answer)
                return false;
        } else {
            // The kernel sends the signal as it reads the typed input, a moment later.
            if (write(terminal, "\x03", 1) != 1) return false;
            for (int wait = 0; wait < 100 && !quitPosted(); ++wait) sleepFor(0.01);
        }
    }
    // The last signal from another process or the terminal may come a moment later.
    sleepFor(0.2);
    return true;
}

// A sender that repeats its signal at once asks once, as timeout does: it sends its signal to the
// program and then to its process group, which the program is in. The run goes on ending in
// order, also with a hang-up between, and ends by that signal. Another sender, or the same one
// as a person sends again, still asks for "now"; so does a Ctrl-C typed again however soon, which
// is a press of its own.
TEST_F(HostSignals, ASendersRepeatAtOnceIsTheSameRequest)
{
    struct Case {
        const char* what;
        std::vector<Sent> signals;
        bool atOnce;
    };
    for (const Case& c : {
             Case{"SIGTERM twice from this process",
                  {{SIGTERM, From::thisProcess}, {SIGTERM, From::thisProcess}},
                  false},
             Case{"SIGINT twice from another process",
                  {{SIGINT, From::anotherProcess}, {SIGINT, From::anotherProcess}},
                  false},
             Case{"SIGTERM, SIGHUP, SIGTERM from this process",
                  {{SIGTERM, From::thisProcess}, {SIGHUP, From::thisProcess}, {SIGTERM, From::thisProcess}},
                  false},
             Case{"SIGTERM from this process, then from another one",
                  {{SIGTERM, From::thisProcess}, {SIGTERM, From::anotherProcess}},
                  true},
             Case{"SIGTERM from another process twice, the second as a person sends it again",
                  {{SIGTERM, From::anotherProcess}, {SIGTERM, From::anotherProcess, aPersonsSecondRequest}},
                  true},
             Case{"Ctrl-C typed twice, 20 ms apart", {{SIGINT, From::terminal}, {SIGINT, From::terminal, 0.02}}, true},
         }) {
        SCOPED_TRACE(c.what);
        int last = c.signals.back().signalNumber;
        if (c.atOnce) {
            std::string line = std::string("WinMain - stopped at once by a second stop signal \\(") +
                               stopSignalName(last) + "\\): what was not yet written is lost";
            EXPECT_EXIT(
                {
                    alarm(60);
                    installStopSignalHandlers();
                    std::_Exit(sendFrom(c.signals) ? 0 : 2);
                },
                ::testing::KilledBySignal(last), line);
        } else {
            EXPECT_EXIT(
                {
                    alarm(60);
                    installStopSignalHandlers();
                    bool sent = sendFrom(c.signals);
                    std::_Exit(!sent ? 2 : quitPosted() && quitSignal() == last ? 0 : 1);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

// A hang-up, before or after, never makes a signal "now": a terminal that closes hangs up twice,
// a service stop or a closing session sends one after SIGTERM, and one pending together with
// SIGINT or SIGTERM is delivered first. The run goes on ending in order, and by the SIGINT or
// SIGTERM when one came.
TEST_F(HostSignals, AHangUpNeverMakesASignalNow)
{
    struct Case {
        SentSignals signals;
        int endsBy;
    };
    for (const Case& c : {Case{{{SIGHUP, SIGHUP}, false}, SIGHUP}, Case{{{SIGINT, SIGHUP}, false}, SIGINT},
                          Case{{{SIGTERM, SIGHUP}, false}, SIGTERM}, Case{{{SIGHUP, SIGINT}, false}, SIGINT},
                          Case{{{SIGHUP, SIGTERM}, false}, SIGTERM}, Case{{{SIGTERM, SIGHUP}, true}, SIGTERM},
                          Case{{{SIGINT, SIGHUP}, true}, SIGINT}}) {
        SCOPED_TRACE(describe(c.signals));
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                send(c.signals);
                std::_Exit(quitPosted() && quitSignal() == c.endsBy ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The line of an end at once goes to standard error only when it can be written there at once:
// into a pipe that nobody reads and that is full (a stalled log reader, a pager that stays at its
// first page) it is dropped, and the process ends all the same. Standard error is left blocking,
// as it was, for the others that share it (the shell whose terminal it is). Written, the line is
// one of its own, also after debug output that was cut within a line.
TEST_F(HostSignals, AnEndAtOnceNeverWaitsForStandardError)
{
    struct Case {
        const char* what;
        bool full;
        const char* before; // debug output written before the signals
        std::string expected;
    };
    const std::string line = "WinMain - stopped at once by a second stop signal (SIGINT)";
    for (const Case& c : {Case{"into a pipe with room", false, "", line},
                          Case{"after a whole line", false, "a whole line\n", "a whole line\n" + line},
                          Case{"after a line cut short", false, "a line cut", "a line cut\n" + line},
                          Case{"into a full pipe", true, "", ""}}) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        size_t filled = 0;
        if (c.full) {
            fcntl(ends[1], F_SETFL, O_NONBLOCK);
            std::vector<char> bytes(4096, 'x');
            ssize_t wrote = 0;
            while ((wrote = write(ends[1], bytes.data(), bytes.size())) > 0) filled += size_t(wrote);
            fcntl(ends[1], F_SETFL, 0);
        }
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A handler that waits in its write is ended by the alarm instead.
            alarm(60);
            dup2(ends[1], STDERR_FILENO);
            setDebugSink(nullptr);
            debugOutput(c.before);
            installStopSignalHandlers();
            raiseTwiceAsAPerson(SIGINT);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << "status " << status << (WIFSIGNALED(status) ? std::string(" by ") + strsignal(WTERMSIG(status)) : "");
        EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
        close(ends[1]);
        std::string written;
        char bytes[4096];
        ssize_t got = 0;
        while ((got = read(ends[0], bytes, sizeof bytes)) > 0) written.append(bytes, size_t(got));
        close(ends[0]);
        if (c.full)
            EXPECT_EQ(written, std::string(filled, 'x'));
        else
            EXPECT_EQ(written.substr(0, c.expected.size()), c.expected);
    }
}

// Nor does it wait for the terminal of a background job, which stops a job that writes to it
// when it is set so (stty tostop): the line is written, and the process ends at once. Seen in a
// session of its own on a pseudo-terminal, whose job in the foreground is the session's leader.
TEST_F(HostSignals, AnEndAtOnceIsNotStoppedByTheTerminalOfABackgroundJob)
{
    enum Outcome { endedAtOnce, stoppedByItsTerminal, endedOtherwise, lineMissing, noTerminal };
    pid_t session = fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
        alarm(60);
        setsid();
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(noTerminal);
        // The session's first terminal becomes its controlling terminal.
        int terminal = open(ptsname(master), O_RDWR);
        termios settings{};
        if (terminal < 0 || tcgetattr(terminal, &settings) != 0) _exit(noTerminal);
        settings.c_lflag |= TOSTOP;
        tcsetattr(terminal, TCSANOW, &settings);
        pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            dup2(terminal, STDERR_FILENO);
            installStopSignalHandlers();
            raiseTwiceAsAPerson(SIGINT);
            _exit(0);
        }
        setpgid(job, job);
        int status = 0;
        waitpid(job, &status, WUNTRACED);
        if (WIFSTOPPED(status)) {
            kill(job, SIGKILL);
            waitpid(job, &status, 0);
            _exit(stoppedByItsTerminal);
        }
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT) _exit(endedOtherwise);
        fcntl(master, F_SETFL, O_NONBLOCK);
        std::string shown;
        char bytes[4096];
        ssize_t got = 0;
        while ((got = read(master, bytes, sizeof bytes)) > 0) shown.append(bytes, size_t(got));
        _exit(shown.find("WinMain - stopped at once by a second stop signal (SIGINT)") != std::string::npos
                  ? endedAtOnce
                  : lineMissing);
    }
    int status = 0;
    ASSERT_EQ(waitpid(session, &status, 0), session);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    if (WEXITSTATUS(status) == noTerminal) GTEST_SKIP() << "no pseudo-terminal";
    const char* outcomes[] = {"ended at once", "stopped by its terminal", "ended otherwise", "ended without its line"};
    ASSERT_LT(WEXITSTATUS(status), int(std::size(outcomes)));
    EXPECT_STREQ(outcomes[WEXITSTATUS(status)], outcomes[endedAtOnce]);
}

// Once the run's work is done the process ends by the first signal, and a signal that comes
// after a run without one changes nothing but the record: its exit status stands.
TEST_F(HostSignals, AfterTheRunsWorkASignalIsOnlyRecorded)
{
    EXPECT_EXIT(
        {
            installStopSignalHandlers();
            std::raise(SIGTERM);
            endByStopSignal();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");

    installStopSignalHandlers();
    endByStopSignal();
    std::raise(SIGINT);
    std::raise(SIGTERM);
    EXPECT_TRUE(quitPosted());
    EXPECT_EQ(quitSignal(), SIGINT);
}

TEST_F(HostSignals, IgnoredSignalStaysIgnored)
{
    for (int ignored : {SIGINT, SIGHUP}) {
        clearQuit();
        std::signal(ignored, SIG_IGN);
        installStopSignalHandlers();
        std::raise(ignored);
        EXPECT_FALSE(quitPosted());
        EXPECT_EQ(quitSignal(), 0);
    }
    std::raise(SIGTERM);
    EXPECT_EQ(quitSignal(), SIGTERM);
}

} // namespace
