/*
 * Reports a bad record count for the Array template, so that its header needs neither String nor
 * the diagnostics.
 */
#include "core/Array.h"

#include "core/String.h"
#include "core/diagnostics.h"

void reportBadRecordCount(const char* where, long long count)
{
    fatalError(String(where) + " - bad count:" + String(int(count)));
}
