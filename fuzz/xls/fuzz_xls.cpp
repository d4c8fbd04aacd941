#include "ExternalFuzz.h"

// freexl 1.0.6 itself loses a few bytes inside freexl_open on some damaged files.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfreexl.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzReader(ExtFormat::Excel, data, size);
}
