#pragma once

// The real program started as a user starts it: the `show` executable, headless (SDL's
// offscreen video, the dummy sound driver), in a program folder of its own that holds a copy
// of the sample show. The folder lies alone in a sandbox folder, so that a test can tell
// whether the program wrote anything beside it. A run ends by itself, by a quit sent once a
// number of frames has been written or a number of seconds has passed (SIGTERM, SIGINT or
// SIGHUP: the program ends the run as on the window's close request, then ends by that signal;
// sent a second time, as by a user who presses Ctrl-C twice, or at once, as timeout sends it to
// the program and then to its process group, followed by another, as a hang-up after a service
// stop, or pending together with another), or, when it hangs, by a kill after its time limit.
// The tools that work on a program folder (the scene converter) are started the same way, and
// so is the program under another that starts it (timeout). A run can write into a pipe whose
// reader goes away at the quit (`show | tee`, where a Ctrl-C ends tee first) or into a full one
// that nobody reads, and can run without root's rights, so that a folder's permissions hold. A
// test can act once while the program runs (end the sound server it plays on, ask that server
// about it).

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sample/sampleFolder.h"

struct ProgramRun {
    int exitCode = -1;  // the exit code, or -1 when the program did not exit by itself
    int signal = 0;     // the signal that ended it (our quit, a sanitizer's abort, a crash, our kill)
    bool hung = false;  // killed after the time limit
    bool quitSent = false;
    std::string output; // everything it wrote to stdout and stderr
};

struct ProgramRunOptions {
    double timeLimitSeconds = 300;
    // Send the quit once out/ holds this many frames (0: never; the run ends by itself).
    int quitAfterFrames = 0;
    // Send the quit this many seconds after the start (0: never), for runs that write no frames;
    // with quitAfterOutput, that many seconds after the program first wrote that text (such as
    // the end of its loading), so that a slow start does not eat the time.
    double quitAfterSeconds = 0;
    std::string quitAfterOutput;
    // The signal that sends the quit.
    int quitSignal = SIGTERM;
    // Called once with the program's process id while it runs, this many seconds after the start,
    // or, with quitAfterOutput, after the program first wrote that text (0 or no call: never):
    // for what a test does to the world around a running program and asks of it.
    double duringRunAfterSeconds = 0;
    std::function<void(pid_t)> duringRun;
    // Send a second quit signal this many seconds after the first (0: never): repeatQuitSignal,
    // or the quit signal again when that is 0.
    double repeatQuitAfterSeconds = 0;
    int repeatQuitSignal = 0;
    // Send the quit signal a second time as soon as the program has taken the first, as the
    // second send of timeout, to its process group, comes microseconds after the first. Sent
    // while the first still waits, it would be folded into it by the system.
    bool quitSentTwice = false;
    // Sent right after the quit signal while the program is stopped (SIGSTOP, the quit signal,
    // this one, SIGCONT; 0: none), so that both are pending at once and the system delivers the
    // lower-numbered one first, as on a busy machine, to a stopped job, or from a session that
    // sends two at once.
    int pendingWithQuitSignal = 0;
    // The program's output goes into a pipe that the test reads, and whose reading end it closes
    // right before it sends the quit: every later write finds no reader. The output up to then
    // is kept.
    bool outputReaderEndsAtQuit = false;
    // The program's output goes into a pipe of 4 KiB that nobody reads, as under a stalled log
    // reader or a pager that stays at its first page. The test fills it to the brim right before
    // each quit signal: from then on every write of the program waits. What the pipe holds at the
    // end is kept as the output.
    bool outputNeverRead = false;
    // Started by root, the program runs without root's power over permissions, so that a
    // folder's missing write permission stops it as it stops any other user.
    bool withoutRootRights = false;
    // Environment entries NAME=value for the program, in place of any it would get otherwise.
    std::vector<std::string> environment;
    // The folder the program is started in (empty: its program folder).
    std::filesystem::path workingFolder;
    // The largest file the program may write, in bytes (0: no limit): a write beyond it fails
    // as on a full disk, for root as well.
    long fileSizeLimit = 0;
    // Send the quit once this file exists (a path relative to the program folder; empty: never).
    std::string quitAfterFile;
    // The program to start (empty: SHOW_EXECUTABLE, the show) and its command-line arguments,
    // for the tools that work on a program folder.
    std::string executable;
    std::vector<std::string> arguments;
};

class ProgramFolder {
public:
    // A copy of the sample show (without its frames and container) as the program folder
    // <temp>/show-<name>-<pid>/program.
    explicit ProgramFolder(const std::string& name)
        : sandbox(std::filesystem::temp_directory_path() / ("show-" + name + "-" + std::to_string(getpid()))),
          folder(sandbox / "program")
    {
        std::filesystem::remove_all(sandbox);
        std::filesystem::create_directories(folder / "out");
        for (const auto& entry : std::filesystem::directory_iterator(showSampleFolder)) {
            std::string file = entry.path().filename().string();
            if (file == "out" || entry.path().extension() == ".pkd") continue;
            std::filesystem::copy(entry.path(), folder / file, std::filesystem::copy_options::recursive);
        }
    }
    ~ProgramFolder() { std::filesystem::remove_all(sandbox); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::string& relative) const { return folder / relative; }

    // demo.cfg: the keys first, so that they take precedence over the sample configuration
    // configs/<config>.cfg that follows (none when config is empty).
    void writeConfig(const std::string& config, const std::string& keys = "") const
    {
        std::string text = keys + "\n";
        if (!config.empty()) text += read("configs/" + config + ".cfg");
        write("demo.cfg", text);
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(folder / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories((folder / relative).parent_path());
        std::ofstream out(folder / relative, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The frames in out/, in name order.
    std::vector<std::filesystem::path> frames() const
    {
        std::vector<std::filesystem::path> found;
        if (!std::filesystem::exists(folder / "out")) return found;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            if (entry.path().extension() == ".jpg") found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    void clearFrames() const
    {
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
    }

    // What lies in the sandbox beside the program folder: anything the program wrote outside
    // its folder that a relative path can reach.
    std::vector<std::string> writtenOutside() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox)) {
            auto relative = std::filesystem::relative(entry.path(), folder);
            if (relative.empty() || *relative.begin() == "..") {
                if (entry.path() != folder) found.push_back(entry.path().string());
            }
        }
        return found;
    }

    // Starts SHOW_EXECUTABLE with the program folder as SHOW_PROGRAM_DIR, in the working folder
    // of the options (by default the program folder too), and waits for its end.
    ProgramRun run(const ProgramRunOptions& options = {}) const
    {
        ProgramRun result;
        std::filesystem::path logPath = sandbox / "output.txt";
        std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                                "SHOW_PROGRAM_DIR=" + folder.string() + "/"};
        for (const char* keep : {"PATH", "HOME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "LP_NUM_THREADS",
                                 "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER", "TMPDIR"})
            if (const char* value = std::getenv(keep)) environment.push_back(std::string(keep) + "=" + value);
        for (const std::string& entry : options.environment) {
            std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(environment, [&](const std::string& kept) { return kept.starts_with(name); });
            environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string executable = options.executable.empty() ? std::string(SHOW_EXECUTABLE) : options.executable;
        std::vector<std::string> arguments = options.arguments;
        std::vector<char*> argv = {executable.data()};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int outputPipe[2] = {-1, -1};
        if ((options.outputReaderEndsAtQuit || options.outputNeverRead) && pipe2(outputPipe, O_CLOEXEC) != 0)
            outputPipe[0] = outputPipe[1] = -1;
        if (options.outputNeverRead && outputPipe[1] >= 0) fcntl(outputPipe[1], F_SETPIPE_SZ, 4096);
        pid_t child = fork();
        if (child == 0) {
            int output = outputPipe[1] >= 0 ? outputPipe[1] : log;
            if (output >= 0) {
                dup2(output, 1);
                dup2(output, 2);
            }
            // Root keeps its user, and so reaches the build and the program folder wherever they
            // are, but loses the capabilities that pass over a file's permissions, for good:
            // dropped from the bounding set, they do not come back with the exec.
            if (options.withoutRootRights && geteuid() == 0 &&
                (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                 prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0 ||
                 prctl(PR_CAPBSET_DROP, CAP_FOWNER, 0, 0, 0) != 0))
                _exit(126);
            if (options.fileSizeLimit > 0) {
                // The signal a write beyond the limit raises is ignored: the write fails instead.
                signal(SIGXFSZ, SIG_IGN);
                rlimit limit{rlim_t(options.fileSizeLimit), rlim_t(options.fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            const std::filesystem::path& startIn = options.workingFolder.empty() ? folder : options.workingFolder;
            if (chdir(startIn.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        int status = 0;
        // The test's own writing end of a pipe nobody reads, which fills it.
        int fillEnd = -1;
        if (outputPipe[1] >= 0) {
            // Opened anew, the test's end does not share the program's open file, so that it is
            // non-blocking alone: the program's writes wait.
            std::string sameEnd = "/proc/self/fd/" + std::to_string(outputPipe[1]);
            if (options.outputNeverRead) fillEnd = open(sameEnd.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            close(outputPipe[1]);
            fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
        }
        // What the program wrote into the pipe goes on into the log, until the reader ends; a pipe
        // nobody reads is read only once the program has ended.
        bool pipeRead = !options.outputNeverRead;
        auto drainOutput = [&] {
            char bytes[4096];
            ssize_t got = 0;
            while (pipeRead && outputPipe[0] >= 0 && (got = ::read(outputPipe[0], bytes, sizeof bytes)) > 0)
                if (::write(log, bytes, size_t(got)) != got) break;
        };
        // Fills the pipe nobody reads with NUL bytes, which are dropped from the output.
        auto fillOutput = [&] {
            const char bytes[256] = {};
            while (fillEnd >= 0 && ::write(fillEnd, bytes, sizeof bytes) > 0) {}
            while (fillEnd >= 0 && ::write(fillEnd, bytes, 1) > 0) {}
        };
        // Signals the program; a signal pending with it is sent while the program is stopped,
        // once it has stopped. False when the program ended meanwhile (its status is then kept).
        auto sendQuitSignal = [&](int signalNumber) {
            fillOutput();
            if (options.pendingWithQuitSignal) {
                kill(child, SIGSTOP);
                int stopped = 0;
                if (waitpid(child, &stopped, WUNTRACED) == child && !WIFSTOPPED(stopped)) {
                    status = stopped;
                    return false;
                }
            }
            kill(child, signalNumber);
            if (options.quitSentTwice) {
                for (int wait = 0; wait < 100000 && signalPending(child, signalNumber); ++wait) {}
                kill(child, signalNumber);
            }
            if (options.pendingWithQuitSignal) {
                kill(child, options.pendingWithQuitSignal);
                kill(child, SIGCONT);
            }
            return true;
        };
        auto start = std::chrono::steady_clock::now();
        double quitClockStart = options.quitAfterOutput.empty() ? 0 : -1; // -1: the text is not out yet
        double quitSentAt = 0;
        bool repeatSent = false;
        bool duringRunCalled = false;
        for (;;) {
            drainOutput();
            pid_t done = waitpid(child, &status, WNOHANG);
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done == child) break;
            if (elapsed > options.timeLimitSeconds) {
                result.hung = true;
                // A program that leads a process group of its own (timeout) goes with its group.
                if (getpgid(child) == child) kill(-child, SIGKILL);
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                break;
            }
            bool timed = options.quitAfterSeconds > 0 || (options.duringRun && options.duringRunAfterSeconds > 0);
            if (quitClockStart < 0 && timed && fileHas(logPath, options.quitAfterOutput)) quitClockStart = elapsed;
            if (options.duringRun && options.duringRunAfterSeconds > 0 && !duringRunCalled && quitClockStart >= 0 &&
                elapsed >= quitClockStart + options.duringRunAfterSeconds) {
                duringRunCalled = true;
                options.duringRun(child);
            }
            bool quitDue = (options.quitAfterFrames > 0 && int(frames().size()) >= options.quitAfterFrames) ||
                           (!options.quitAfterFile.empty() && std::filesystem::exists(folder / options.quitAfterFile)) ||
                           (options.quitAfterSeconds > 0 && quitClockStart >= 0 &&
                            elapsed >= quitClockStart + options.quitAfterSeconds);
            if (quitDue && !result.quitSent) {
                if (options.outputReaderEndsAtQuit) {
                    drainOutput();
                    close(outputPipe[0]);
                    outputPipe[0] = -1;
                }
                result.quitSent = true;
                quitSentAt = elapsed;
                if (!sendQuitSignal(options.quitSignal)) break;
            }
            if (result.quitSent && !repeatSent && options.repeatQuitAfterSeconds > 0 &&
                elapsed >= quitSentAt + options.repeatQuitAfterSeconds) {
                fillOutput();
                kill(child, options.repeatQuitSignal ? options.repeatQuitSignal : options.quitSignal);
                repeatSent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pipeRead = true;
        drainOutput();
        if (outputPipe[0] >= 0) close(outputPipe[0]);
        if (fillEnd >= 0) close(fillEnd);
        if (log >= 0) close(log);
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        std::ifstream written(logPath, std::ios::binary);
        result.output.assign(std::istreambuf_iterator<char>(written), {});
        if (options.outputNeverRead) std::erase(result.output, '\0');
        std::filesystem::remove(logPath);
        return result;
    }

private:
    // Whether a signal sent to the process still waits for one of its threads to take it.
    static bool signalPending(pid_t process, int signalNumber)
    {
        std::ifstream status("/proc/" + std::to_string(process) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("ShdPnd:")) return std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1) & 1;
        return false;
    }

    static bool fileHas(const std::filesystem::path& path, const std::string& text)
    {
        std::ifstream in(path, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        return bytes.find(text) != std::string::npos;
    }

    std::filesystem::path sandbox;
    std::filesystem::path folder;
};
