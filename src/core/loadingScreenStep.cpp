/*
 * Forwards loading-screen calls to installed function pointers, testing each pointer first, so a
 * call does nothing while its hook is null.
 */
#include "core/loadingScreenStep.h"

#include "core/wFile.h"

void loadingScreenStep()
{
    if (fileServices().onOpen) fileServices().onOpen();
}

LoadingScreenServices& loadingScreenServices()
{
    static LoadingScreenServices services;
    return services;
}

void loadingScreenStart(Renderer* renderer)
{
    if (loadingScreenServices().create) loadingScreenServices().create(renderer);
}

void loadingScreenFinish()
{
    if (loadingScreenServices().finish) loadingScreenServices().finish();
}
