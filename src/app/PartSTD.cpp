#include "app/PartSTD.h"
