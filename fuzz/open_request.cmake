# The parser needs only Qt Core, so the target does not pull in the whole program.
ideora_fuzz(open_request Qt6::Core)
if(TARGET fuzz_open_request)
  target_sources(fuzz_open_request PRIVATE ${PROJECT_SOURCE_DIR}/shell/platform/LMOpenRequest.cpp)
  target_include_directories(fuzz_open_request PRIVATE ${PROJECT_SOURCE_DIR})
endif()
