#pragma once

// A private PulseAudio server for one test: a null sink "nul" at 44100 Hz, stereo, s16le (so
// what is played reaches its monitor unresampled), a socket that takes anonymous clients, all in
// a temporary folder that is the server's HOME and XDG_RUNTIME_DIR too (so that, as root, it
// writes nothing anywhere else). While it lives, PULSE_SERVER points this process's clients at
// it. The test starts it, may stop (SIGSTOP), continue, end or kill it, have it end its streams
// or ask it which of its clients a process made, and it is ended and its folder removed at the
// end. Needs the `pulseaudio` binary
// (Debian's pulseaudio package); the test links libpulse.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pulse/pulseaudio.h>

extern char** environ;

// Sets (or, given null, removes) an environment variable for a scope and puts it back after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name)) saved = std::string(old);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    std::optional<std::string> saved;
};

class PulseServer {
public:
    // Whether the server binary is installed, on the PATH.
    static bool available()
    {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            std::string candidate = folders.substr(start, end - start) + "/pulseaudio";
            if (end > start && access(candidate.c_str(), X_OK) == 0) return true;
            start = end + 1;
        }
        return false;
    }

    // withSink false: a server with no sink at all, which refuses every playback stream.
    explicit PulseServer(bool withSink = true) : withSink(withSink)
    {
        char pattern[] = "/tmp/pulseXXXXXX";
        folder = mkdtemp(pattern);
        socketPath = (folder / "pa.sock").string();
        address = "unix:" + socketPath;
        pointer.emplace("PULSE_SERVER", address.c_str());
    }

    ~PulseServer()
    {
        end(SIGTERM);
        pointer.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits until its socket takes connections. The limit only guards
    // against a server that never comes up.
    bool start()
    {
        std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                         "--use-pid-file=no", "--disable-shm=yes"};
        if (withSink) {
            args.push_back("-L");
            args.push_back("module-null-sink sink_name=nul rate=44100 channels=2 format=s16le");
        }
        args.push_back("-L");
        args.push_back("module-native-protocol-unix socket=" + socketPath + " auth-anonymous=1");

        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back("HOME=" + folder.string());
        env.push_back("XDG_RUNTIME_DIR=" + folder.string());

        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        std::string logPath = (folder / "server.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int failed = posix_spawnp(&pid, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid = -1;
            return false;
        }

        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            if (accepts()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void pause() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }
    // Ends the server at once, as a crash or a kill does: its socket is left behind, unanswered.
    void kill() { end(SIGKILL); }
    // Ends the server as a service stop does: it closes its connections on its way out.
    void terminate() { end(SIGTERM); }

    // Has the server end the playback streams on it while it stays up, as a user's mixer does:
    // each stream killed, or the sink they play on unloaded. True once the server has done so.
    enum class StreamEnd { killed, sinkUnloaded };
    bool endStreams(StreamEnd how) const
    {
        struct Asked {
            std::vector<uint32_t> indices;
            bool listed = false;
            int pending = 0;
            bool refused = false;
        } asked;
        Control control(address);
        pa_context* context = control.context;
        auto finished = [](pa_context*, int success, void* user) {
            auto* a = static_cast<Asked*>(user);
            --a->pending;
            a->refused = a->refused || !success;
        };
        pa_operation* listing = nullptr;
        if (control.ok && how == StreamEnd::killed) {
            listing = pa_context_get_sink_input_info_list(
                context,
                [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                    auto* a = static_cast<Asked*>(user);
                    if (eol)
                        a->listed = true;
                    else if (info)
                        a->indices.push_back(info->index);
                },
                &asked);
        } else if (control.ok) {
            listing = pa_context_get_module_info_list(
                context,
                [](pa_context*, const pa_module_info* info, int eol, void* user) {
                    auto* a = static_cast<Asked*>(user);
                    if (eol)
                        a->listed = true;
                    else if (info && info->name && std::strcmp(info->name, "module-null-sink") == 0)
                        a->indices.push_back(info->index);
                },
                &asked);
        }
        bool ok = listing && control.runUntil([&] { return asked.listed; });
        if (listing) pa_operation_unref(listing);
        ok = ok && !asked.indices.empty();
        for (uint32_t index : asked.indices) {
            if (!ok) break;
            pa_operation* ending = how == StreamEnd::killed ? pa_context_kill_sink_input(context, index, finished, &asked)
                                                            : pa_context_unload_module(context, index, finished, &asked);
            ok = ending != nullptr;
            if (ending) {
                ++asked.pending;
                pa_operation_unref(ending);
            }
        }
        ok = control.runUntil([&] { return asked.pending == 0; }) && ok;
        return ok && !asked.refused;
    }

    // A client of the server: its index, and whether it plays (has a playback stream on it).
    struct Client {
        uint32_t index = 0;
        bool plays = false;
    };
    // The server's clients that the process made, as the server names their process; the
    // connection that asks, when the process is this one, is not among them. Null when the
    // server did not answer.
    std::optional<std::vector<Client>> clientsOf(pid_t process) const
    {
        struct Asked {
            std::string pid;
            uint32_t asking = PA_INVALID_INDEX;
            std::vector<Client> clients;
            std::vector<uint32_t> playing;
            int listing = 0;
        } asked;
        asked.pid = std::to_string(process);
        Control control(address);
        if (!control.ok) return std::nullopt;
        asked.asking = pa_context_get_index(control.context);
        pa_operation* clients = pa_context_get_client_info_list(
            control.context,
            [](pa_context*, const pa_client_info* info, int eol, void* user) {
                auto* a = static_cast<Asked*>(user);
                if (eol) {
                    --a->listing;
                    return;
                }
                const char* pid = info ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
                if (pid && a->pid == pid && info->index != a->asking) a->clients.push_back({info->index, false});
            },
            &asked);
        pa_operation* streams = pa_context_get_sink_input_info_list(
            control.context,
            [](pa_context*, const pa_sink_input_info* info, int eol, void* user) {
                auto* a = static_cast<Asked*>(user);
                if (eol)
                    --a->listing;
                else if (info)
                    a->playing.push_back(info->client);
            },
            &asked);
        asked.listing = (clients ? 1 : 0) + (streams ? 1 : 0);
        bool ok = clients && streams && control.runUntil([&] { return asked.listing == 0; });
        if (clients) pa_operation_unref(clients);
        if (streams) pa_operation_unref(streams);
        if (!ok) return std::nullopt;
        for (Client& client : asked.clients)
            client.plays = std::find(asked.playing.begin(), asked.playing.end(), client.index) != asked.playing.end();
        return asked.clients;
    }

    // What the server wrote, for a failure's message.
    std::string log() const
    {
        std::ifstream in(folder / "server.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const std::string& serverAddress() const { return address; }

private:
    // A connection of the test's own to the server, for its questions and commands; ok once it
    // is ready. runUntil runs its loop until done() holds, and is false where the server failed
    // on the way; its limit only guards against a server that never answers.
    struct Control {
        explicit Control(const std::string& address)
            : loop(pa_mainloop_new()), context(pa_context_new(pa_mainloop_get_api(loop), "test control"))
        {
            ok = pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0;
            ok = runUntil([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
        }
        ~Control()
        {
            pa_context_disconnect(context);
            pa_context_unref(context);
            pa_mainloop_free(loop);
        }
        Control(const Control&) = delete;
        Control& operator=(const Control&) = delete;

        template <class Done>
        bool runUntil(Done done)
        {
            while (ok && !done()) {
                ok = PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) && std::chrono::steady_clock::now() < until;
                pa_mainloop_iterate(loop, 0, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return ok;
        }

        pa_mainloop* loop;
        pa_context* context;
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool ok = true;
    };

    void signal(int number)
    {
        if (pid > 0) ::kill(pid, number);
    }

    void end(int number)
    {
        if (pid <= 0) return;
        ::kill(pid, SIGCONT);
        ::kill(pid, number);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
    }

    bool accepts() const
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, socketPath.c_str(), sizeof where.sun_path - 1);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        close(fd);
        return ok;
    }

    bool withSink;
    std::filesystem::path folder;
    std::string socketPath;
    std::string address;
    std::optional<ScopedEnv> pointer;
    pid_t pid = -1;
};
