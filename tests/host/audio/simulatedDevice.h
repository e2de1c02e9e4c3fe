#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

// A device as the stream sees it through its pulls: it plays at its pace from its first pull and
// pulls `burst` buffers back to back whenever what it holds falls to `queue` buffers (queue + burst
// at its start and after it ran dry; queue 0: each burst plays until the next is due). The pace
// may change and the pulls may stop for a while; it then plays out what it holds and stands.
// Its thread may wake late for a pull (a busy machine): it then pulls back to back until it holds
// more than its queue again, or, having run dry, plays what it pulls from then. Its queue may
// change on the way, and it may wait after its first pulls before it starts to play them, or after
// it ran dry (a sound server that fills its own buffer again).
struct SimulatedDevice {
    int queue = 0;
    int burst = 1;
    std::function<double(double)> pace = [](double) { return 1.0; }; // by seconds of play
    double stopAt = 1e9, stopFor = 0.0;
    // How late the thread wakes for the pull with this index, at this time (seconds).
    std::function<double(int, double)> late = nullptr;
    // The queue from this time on.
    double queueChangesAt = 1e9;
    int queueAfter = 0;
    // It plays its first pulls from this time on, and what it pulls after it ran dry this long
    // after.
    double startsAt = 0.0;
    double dryWait = 0.0;
    // The burst at this time takes this many buffers.
    double bigBurstAt = -1.0;
    int bigBurst = 0;

    // Pulls within a burst this far apart, and how long each takes (seconds).
    double spacing = 0.0;
    double takes = 0.0;
    struct Pull {
        double at, plays, lasts;
    };
    std::vector<Pull> pulls{};

    // The pulls of the first `seconds`, each with when it plays and how long.
    void run(double seconds)
    {
        constexpr double buffer = 1024.0 / 44100.0;
        double now = 0.0, queuedUntil = startsAt, playsFrom = startsAt;
        bool big = bigBurstAt >= 0.0;
        auto ranDry = [&] {
            if (queuedUntil >= now) return;
            queuedUntil = now + (pulls.empty() ? 0.0 : dryWait);
            playsFrom = queuedUntil;
        };
        while (now < seconds) {
            if (now >= stopAt && now < stopAt + stopFor) {
                now += buffer;
                continue;
            }
            double length = buffer / pace(now);
            int q = now >= queueChangesAt ? queueAfter : queue;
            // What it holds, in buffers: all it pulled before it starts to play.
            auto holds = [&] { return (queuedUntil - std::max(now, std::min(playsFrom, queuedUntil))) / length; };
            ranDry();
            if (!pulls.empty()) now = std::max(now, queuedUntil - q * length);
            if (late) now += late(int(pulls.size()), now);
            ranDry();
            int n = burst;
            if (big && now >= bigBurstAt) {
                n = bigBurst;
                big = false;
            }
            do {
                for (int k = 0; k < n; ++k) {
                    pulls.push_back(Pull{now + k * spacing, queuedUntil, length});
                    queuedUntil += length;
                }
            } while (holds() <= q + 1e-9);
            if (q == 0) now = std::max(now, queuedUntil - 1e-9);
        }
    }
    // The frames it has played after `t` seconds.
    double played(double t) const
    {
        double frames = 0.0;
        for (const Pull& p : pulls) frames += 1024.0 * std::clamp((t - p.plays) / p.lasts, 0.0, 1.0);
        return frames;
    }
};

// How late a busy machine wakes a device's thread for a pull: between `least` and `most` seconds,
// the same in every run.
inline std::function<double(int, double)> lateBetween(double least, double most)
{
    return [=](int pull, double) {
        uint32_t h = uint32_t(pull) * 2654435761u;
        h ^= h >> 13;
        h *= 1274126177u;
        h ^= h >> 16;
        return least + (most - least) * double(h % 10000) / 10000.0;
    };
}

// One pull late by `seconds`, the one with this index.
inline std::function<double(int, double)> onePullLate(int index, double seconds)
{
    return [=](int pull, double) { return pull == index ? seconds : 0.0; };
}

// The device, woken late for its pulls by `late`.
inline SimulatedDevice wokenLate(SimulatedDevice device, std::function<double(int, double)> late)
{
    device.late = late;
    return device;
}

// The device, waiting a buffer after it ran dry before it plays again.
inline SimulatedDevice waitingWhenDry(SimulatedDevice device)
{
    device.dryWait = 1024.0 / 44100.0;
    return device;
}

// The device, with this queue from `time` on.
inline SimulatedDevice queueChangedAt(SimulatedDevice device, double time, int queue)
{
    device.queueChangesAt = time;
    device.queueAfter = queue;
    return device;
}

// The device, playing its first pulls only from `until` on.
inline SimulatedDevice waiting(SimulatedDevice device, double until)
{
    device.startsAt = until;
    return device;
}

// The device, its pulls within a burst `seconds` apart.
inline SimulatedDevice spaced(SimulatedDevice device, double seconds)
{
    device.spacing = seconds;
    return device;
}
