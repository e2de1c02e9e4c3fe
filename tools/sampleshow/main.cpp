// The sample-show generator: writes every file the program loads into one program folder.
//   sampleshow_generate <program folder>
#include <cstdio>

#include "sampleshow/features.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files = sample::generateSampleShow(argv[1]);
    std::printf("sampleshow: %zu files in %s\n", files.size(), argv[1]);
    return 0;
}
