# The side strips' caption, which the English interface rewrites.
target_sources(rt519ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/VerticalCaption.h ${CMAKE_CURRENT_LIST_DIR}/VerticalCaption.cpp)
