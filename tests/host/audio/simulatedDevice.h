#pragma once

#include <algorithm>
#include <functional>
#include <vector>

// A device as the stream sees it through its pulls: it plays at its pace from its first pull and
// pulls `burst` buffers back to back whenever what it holds falls to `queue` buffers (queue + burst
// at its start and after it ran dry; queue 0: each burst plays until the next is due). The pace
// may change and the pulls may stop for a while; it then plays out what it holds and stands.
struct SimulatedDevice {
    int queue = 0;
    int burst = 1;
    std::function<double(double)> pace = [](double) { return 1.0; }; // by seconds of play
    double stopAt = 1e9, stopFor = 0.0;

    struct Pull {
        double at, plays, lasts;
    };
    std::vector<Pull> pulls{};

    // The pulls of the first `seconds`, each with when it plays and how long.
    void run(double seconds)
    {
        constexpr double buffer = 1024.0 / 44100.0;
        double now = 0.0, queuedUntil = 0.0;
        while (now < seconds) {
            if (now >= stopAt && now < stopAt + stopFor) {
                now += buffer;
                continue;
            }
            double length = buffer / pace(now);
            if (queuedUntil < now) queuedUntil = now;
            now = std::max(now, queuedUntil - queue * length);
            do {
                for (int k = 0; k < burst; ++k) {
                    pulls.push_back(Pull{now, queuedUntil, length});
                    queuedUntil += length;
                }
            } while (queuedUntil - now <= queue * length);
            if (queue == 0) now = queuedUntil - 1e-9;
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
