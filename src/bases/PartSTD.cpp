#include "bases/PartSTD.h"
