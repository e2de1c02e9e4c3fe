/*
 * Collects timed commands and turns them into script text, a heading line followed by one line per
 * command.
 */
#include "sampleshow/actionScript.h"

#include <algorithm>

#include "sampleshow/VrmlWriter.h"

namespace sample {

void ActionScript::add(double start, double duration, const std::string& command)
{
    entries.push_back({start, duration, command});
}

std::string ActionScript::text(const std::string& heading) const
{
    // The sort works on a copy, so text() can stay const and entries keeps the order of adding.
    std::vector<Entry> sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    std::string out = "# " + heading + "\n";
    for (size_t i = 0; i < sorted.size(); ++i) {
        out += number(sorted[i].start) + " " + number(sorted[i].duration) + " " + sorted[i].command;
        if (i + 1 < sorted.size()) out += "\n";
    }
    return out;
}

} // namespace sample
