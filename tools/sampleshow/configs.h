#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sampleshow/SampleFolder.h"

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

// What the loading screen of each configuration counts (its frames: one per file open and per
// building step of the mode), by file name below configs/, as the counting run of the program
// found it (tools/sampleFileCounts.cpp). It becomes the configuration's fileCount, so that the
// bar reaches its end as the loading does.
using FileCounts = std::map<std::string, int>;
// Lines "<file name> <count>". A file that is missing gives no counts; a line that is not of
// that form stops the generator.
FileCounts readFileCounts(const std::filesystem::path& file);
std::string fileCountsText(const FileCounts& counts);

// configs/*.cfg and demo.cfg (the common case, a copy of configs/mode8-renderout.cfg), each
// with its count as fileCount. A configuration without a count keeps the common block's value:
// its mode shows no loading screen, or nothing has been counted yet.
void writeConfigurations(SampleFolder& out, const FileCounts& counts);

} // namespace sample
