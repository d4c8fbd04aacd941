target_sources(rt519core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Messages.h ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp)
