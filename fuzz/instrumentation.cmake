# Instrumentation of the sanitizer and fuzzing tree (scripts/sanitize.sh, scripts/fuzz.sh).
# Everything is instrumented, Qt's own libraries excepted: the tests then run under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the fuzz targets link the very
# rt519core the program links, compiled once more with coverage for libFuzzer.
if(RT519_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "RT519_FUZZ needs clang: configure with CXX=clang++-14 (scripts/fuzz.sh does)")
  endif()
  set(RT519_SANITIZE ON)
endif()
if(RT519_SANITIZE)
  # Undefined behaviour stops the program like a memory error does, so a test or a fuzz
  # run cannot pass over it; the library's own checks (bounds of operator[]) are on too.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()
if(RT519_FUZZ)
  # Coverage for libFuzzer in every object; only the fuzz targets link libFuzzer itself
  # (the sanitizer runtime gives the tests empty coverage hooks).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
