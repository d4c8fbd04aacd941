/*
 * Fuzzes dBASE IV tables together with a .dbt memo file split from the input.
 */
#include "ExternalFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzReaderWithCompanion(ExtFormat::Dbase4, "dbt", data, size);
}
