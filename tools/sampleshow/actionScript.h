#pragma once

#include <string>
#include <vector>

namespace sample {

// An action script being written: commands are collected with their start and duration and
// written in ascending order of start time (the player never sorts them); commands with the
// same start keep the order in which they were added.
class ActionScript {
public:
    void add(double start, double duration, const std::string& command);
    // A load-time command (0 0 ...), executed while loading.
    void load(const std::string& command) { add(0, 0, command); }
    // The file text. It ends right after the last command: anything after it would be read
    // as one more, empty command.
    std::string text(const std::string& heading) const;

private:
    struct Entry {
        double start, duration;
        std::string command;
    };
    std::vector<Entry> entries;
};

} // namespace sample
