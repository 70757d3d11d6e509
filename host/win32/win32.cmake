# The Windows build (mingw-w64): crawlers.exe, the program with its window
# and headless runs, and crawlers.scr, the same program as a screensaver;
# the machine, runtime and app tests beside them. Every program is linked
# statically: one file to copy, nothing else to install.
set(windows_link_options -static -static-libgcc -static-libstdc++)
enable_language(RC)
set(windows_resources ${PROJECT_SOURCE_DIR}/host/win32/crawlers.rc)

crawlers_layer(crawlers_host_win32 host/win32)
target_link_libraries(crawlers_host_win32 PUBLIC crawlers_host_headless PRIVATE gdi32 user32 shell32 advapi32)

add_executable(crawlers_windows windows_main.cpp ${windows_resources})
target_link_libraries(crawlers_windows PRIVATE crawlers_host_run crawlers_host_win32)
target_link_options(crawlers_windows PRIVATE ${windows_link_options})
set_target_properties(crawlers_windows PROPERTIES OUTPUT_NAME crawlers RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The screensaver: a program without a console, named as Windows looks
# for screensavers.
add_executable(crawlers_screensaver screensaver_main.cpp ${windows_resources})
target_link_libraries(crawlers_screensaver PRIVATE crawlers_host_run crawlers_host_win32)
target_link_options(crawlers_screensaver PRIVATE ${windows_link_options} -mwindows)
set_target_properties(crawlers_screensaver PROPERTIES OUTPUT_NAME crawlers SUFFIX .scr
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The lower layers' tests, built by this compiler and library (GoogleTest
# from its Debian sources, built here) and run under wine.
set(CRAWLERS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${CRAWLERS_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(layer machine runtime app)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
  add_executable(crawlers_${layer}_tests ${sources})
  target_link_libraries(crawlers_${layer}_tests PRIVATE crawlers_${layer} crawlers_compat gtest gtest_main)
  target_include_directories(crawlers_${layer}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  target_link_options(crawlers_${layer}_tests PRIVATE ${windows_link_options})
  set_target_properties(crawlers_${layer}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
endforeach()

# A window for the screensaver's preview test to draw in.
add_executable(crawlers_preview_host ${PROJECT_SOURCE_DIR}/tests/windows/preview_host.cpp)
target_link_options(crawlers_preview_host PRIVATE ${windows_link_options} -municode)
set_target_properties(crawlers_preview_host PROPERTIES OUTPUT_NAME preview_host RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
