#pragma once

#include <string>

#include "sampleshow/SampleFolder.h"

namespace sample {

// A printer font of 32 x 32 cells on a 512 x 256 sheet (16 x 8 cells): <name lower>.jpg with
// white glyphs on pure black, <name lower>alpha.jpg with their coverage, and the table
// <NAME>.rlc whose byte p is the code shown by cell p (codes first, first + 1, ...).
void writeFontSheet(SampleFolder& out, const std::string& tableName, int firstCode, int count);

// A fixed-width greeting font: 4 x 4 letters in 5 x 5 cells, 6 x 6 cells on a 32 x 32 sheet,
// table "A-Z0-9". glyphGrey is the glyph's grey in the colour picture.
void writeGreetingFont(SampleFolder& out, const std::string& tableName, double glyphGrey, bool rounded);

} // namespace sample
