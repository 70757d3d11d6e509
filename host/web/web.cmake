# The browser build (emscripten): the web page, and the same program for node.
#   ${CRAWLERS_WEB_DIR}/index.html, web_page.js, crawlers.js, crawlers.wasm, sw.js,
#     manifest.json, favicon.png, icon-192.png, icon-512.png, og-image.png
#   ${CRAWLERS_WEB_DIR}/crawlers.html: the whole web page in one file
#   ${CRAWLERS_WEB_DIR}/node/crawlers.js (+ .wasm): the native command line, headless
set(CRAWLERS_WEB_DIR ${PROJECT_BINARY_DIR}/web_page CACHE PATH "Where the browser build puts the web page")

# Exceptions end the program (the run time unwinds to its start). -O2 with
# link-time optimisation is as fast as -O3 here and smaller; -Os and -Oz
# are some three times slower.
foreach(target crawlers_compat crawlers_machine crawlers_runtime crawlers_app crawlers_host_picture crawlers_host_cli
               crawlers_host_io crawlers_host_keys crawlers_host_script crawlers_host_record crawlers_host_front_end
               crawlers_host_headless crawlers_host_run)
  target_compile_options(${target} PUBLIC -fexceptions $<$<CONFIG:Release>:-O2 -flto>)
endforeach()
set(web_link_options -fexceptions -sALLOW_MEMORY_GROWTH=1 $<$<CONFIG:Release>:-O2 -flto>)

# The web page: the program's loop blocks, so ASYNCIFY lets it hand control
# back to the browser; each run is a fresh instance (createCrawlers()).
# Only the program's own functions are instrumented: every call from main
# down to a yield is one of them (the C++ library's are never on that path).
# With exceptions each invoke_* import could unwind, and without the list
# nearly every function would carry the instrumentation.
crawlers_layer(crawlers_host_web host/web)
target_link_libraries(crawlers_host_web PUBLIC crawlers_host_front_end)
add_executable(crawlers_web_page web_page_main.cpp)
target_link_libraries(crawlers_web_page PRIVATE crawlers_host_run crawlers_host_web)
set(asyncify_only main *host::* *rt::* *app::* *machine::*)
list(JOIN asyncify_only "\",\"" asyncify_only)
target_link_options(crawlers_web_page PRIVATE ${web_link_options} -sENVIRONMENT=web -sMODULARIZE=1
                    -sEXPORT_NAME=createCrawlers -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
                    "-sASYNCIFY_ONLY=[\"${asyncify_only}\"]")
set_target_properties(crawlers_web_page PROPERTIES OUTPUT_NAME crawlers SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CRAWLERS_WEB_DIR})
foreach(file index.html web_page.js sw.js manifest.json)
  configure_file(${PROJECT_SOURCE_DIR}/host/web/${file} ${CRAWLERS_WEB_DIR}/${file} COPYONLY)
endforeach()

# The icons and the picture for link previews are the native program's, as
# the package's are (make web builds it first).
set(CRAWLERS_NATIVE_PROGRAM "" CACHE FILEPATH "The native crawlers, which draws the web page's icons")
find_program(CRAWLERS_CONVERT NAMES magick convert)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(CRAWLERS_NATIVE_PROGRAM AND CRAWLERS_CONVERT)
  include(${PROJECT_SOURCE_DIR}/packaging/icons.cmake)
  set(screen ${PROJECT_BINARY_DIR}/icon-screen.png)
  crawlers_icon_screen(${CRAWLERS_NATIVE_PROGRAM} ${screen})
  set(page_images ${CRAWLERS_WEB_DIR}/og-image.png)
  foreach(icon favicon:32 icon-192:192 icon-512:512)
    string(REPLACE ":" ";" icon ${icon})
    list(GET icon 0 name)
    list(GET icon 1 size)
    crawlers_icon(${CRAWLERS_CONVERT} ${screen} ${size} ${CRAWLERS_WEB_DIR}/${name}.png)
    list(APPEND page_images ${CRAWLERS_WEB_DIR}/${name}.png)
  endforeach()
  # 1200 x 630 as link previews want it: the whole screen in the monitor's
  # 4:3 shape, sharp, on black.
  add_custom_command(
    OUTPUT ${CRAWLERS_WEB_DIR}/og-image.png
    COMMAND ${CRAWLERS_CONVERT} ${screen} -filter point -resize 840x630! -background black -gravity center
            -extent 1200x630 -strip -define png:exclude-chunks=date,time ${CRAWLERS_WEB_DIR}/og-image.png
    DEPENDS ${screen}
    VERBATIM)
  # The whole web page in one file, for a disk or a mail: it opens from file://.
  add_custom_command(
    OUTPUT ${CRAWLERS_WEB_DIR}/crawlers.html
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_single_page.py ${CRAWLERS_WEB_DIR}
            ${CRAWLERS_WEB_DIR}/crawlers.html
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_single_page.py ${CRAWLERS_WEB_DIR}/index.html
            ${CRAWLERS_WEB_DIR}/web_page.js ${CRAWLERS_WEB_DIR}/favicon.png crawlers_web_page
    VERBATIM)
  add_custom_target(crawlers_web_page_files ALL DEPENDS ${page_images} ${CRAWLERS_WEB_DIR}/crawlers.html)
else()
  message(WARNING "No native program (CRAWLERS_NATIVE_PROGRAM) or no ImageMagick: the web page gets no icons "
                  "and no one-file crawlers.html")
endif()

# For node: files are the real ones (NODERAWFS), no waiting ever.
add_executable(crawlers_node node_main.cpp)
target_link_libraries(crawlers_node PRIVATE crawlers_host_run crawlers_host_headless)
# The run goes in a worker thread, so that signals end it in order.
target_link_options(crawlers_node PRIVATE ${web_link_options} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    --extern-pre-js=${CMAKE_CURRENT_LIST_DIR}/node_signals.js)
set_property(TARGET crawlers_node APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/node_signals.js)
set_target_properties(crawlers_node PROPERTIES OUTPUT_NAME crawlers SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CRAWLERS_WEB_DIR}/node)

# The lower layers' tests, run by node: the fallbacks in compat/ and the
# numbers as this compiler and library give them (GoogleTest from its
# Debian sources, built here).
option(CRAWLERS_WEB_TESTS "Build the machine, runtime and app tests for node (target crawlers_web_tests)" OFF)
set(CRAWLERS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(CRAWLERS_WEB_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${CRAWLERS_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -fexceptions)
  endforeach()
  add_custom_target(crawlers_web_tests)
  foreach(layer machine runtime app)
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${layer}/*.cpp)
    add_executable(crawlers_${layer}_tests EXCLUDE_FROM_ALL ${sources})
    add_dependencies(crawlers_web_tests crawlers_${layer}_tests)
    target_link_libraries(crawlers_${layer}_tests PRIVATE crawlers_${layer} crawlers_compat gtest gtest_main)
    target_include_directories(crawlers_${layer}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_options(crawlers_${layer}_tests PRIVATE ${web_link_options} -sENVIRONMENT=node -sNODERAWFS=1
                        -sEXIT_RUNTIME=1)
    set_target_properties(crawlers_${layer}_tests PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CRAWLERS_WEB_DIR}/node/tests)
  endforeach()
endif()
