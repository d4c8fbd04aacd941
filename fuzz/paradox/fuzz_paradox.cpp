/*
 * Feeds each fuzz input to fuzzReader as a Paradox 7 file.
 */
#include "ExternalFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzReader(ExtFormat::Paradox7, data, size);
}
