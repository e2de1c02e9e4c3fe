#include "core/loadingScreenStep.h"

#include "core/wFile.h"

void loadingScreenStep()
{
    if (fileServices().onOpen) fileServices().onOpen();
}
