// The sample-show generator: writes every file the program loads into one program folder.
//   sampleshow_generate <program folder> [<file counts>]
// The file counts (written by sampleFileCounts) become the configurations' fileCount values.
#include <cstdio>

#include "host/process/hostSignals.h"
#include "sampleshow/features.h"

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> [<file counts>]\n", argv[0]);
        return 2;
    }
    sample::FileCounts counts;
    if (argc == 3) counts = sample::readFileCounts(argv[2]);
    std::vector<std::string> files = sample::generateSampleShow(argv[1], counts);
    std::printf("sampleshow: %zu files in %s\n", files.size(), argv[1]);
    return 0;
}
