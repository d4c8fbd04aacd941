/*
 * Fuzzes the dBASE IV reader with the input as the table file.
 */
#include "ExternalFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzReader(ExtFormat::Dbase4, data, size);
}
