#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sample {

// A configuration as written: the common block with some values changed. Values are written
// as the file wants them (strings with their quotes).
using ConfigChanges = std::vector<std::pair<std::string, std::string>>;

// The 54 keys in their fixed order with the common values.
const std::vector<std::pair<std::string, std::string>>& commonConfiguration();
// The file text: the common block with the changed values substituted in place (a repeated
// key would be ignored by the reader, so nothing is appended). An unknown key stops the
// generator.
std::string configurationText(const std::string& title, const ConfigChanges& changes);

struct ConfigVariant {
    std::string fileName; // below configs/, for example "mode8-renderout.cfg"
    std::string purpose;
    ConfigChanges changes;
};
const std::vector<ConfigVariant>& configVariants();

} // namespace sample
