# zor_library(target folder deps...): every .cpp below the folder, one static library.
# A folder without sources yet becomes an interface target so that its users still link.
function(zor_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARGN} PRIVATE zor_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
endfunction()

# zor_tests(folder): tests/<folder>/*_test.cpp become one test program, labelled by folder.
function(zor_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" label ${folder})
  set(target test_${label})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    ZOR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/${folder}"
    ZOR_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(folder STREQUAL "tools")
    set(lib game_flow)
  else()
    set(lib ${label})
  endif()
  target_link_libraries(${target} PRIVATE ${lib} GTest::gtest GTest::gmock GTest::gtest_main
                        zor_warnings)
  # The optimised build tests optimised libraries; the test code itself gains nothing from the
  # optimiser and compiles in about half the time without it.
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O0>)
  # The sound, tool, game UI and game-flow tests encode their Ogg fixtures with the data tools' encoder.
  if(TARGET tools_audio AND (folder STREQUAL "engine/sound" OR folder STREQUAL "tools"
                                OR folder STREQUAL "game/ui" OR folder STREQUAL "game/flow"))
    target_link_libraries(${target} PRIVATE tools_audio)
  endif()
  # The campaign tests read the campaign's sources with the builder's own reader.
  if(TARGET tools_campaign AND (folder STREQUAL "game/flow" OR folder STREQUAL "tools"))
    target_link_libraries(${target} PRIVATE tools_campaign)
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES LABELS ${label} ENVIRONMENT ZOR_FILE_SYNC=0
    DISCOVERY_TIMEOUT 60)
endfunction()
