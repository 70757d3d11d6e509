# The libraries of the Windows build, static: zlib from Debian's mingw
# package, libpng and libwebp as scripts/windows-deps builds them (GIF is
# written by the program's own coder).
set(CRAWLERS_WINDOWS_DEPS "${PROJECT_BINARY_DIR}/deps" CACHE PATH "Where scripts/windows-deps put its libraries")
set(deps ${CRAWLERS_WINDOWS_DEPS})
if(NOT EXISTS ${deps}/lib/libpng.a)
  message(FATAL_ERROR "No cross-built libraries in ${deps}: run scripts/windows-deps ${deps} (make windows does)")
endif()

function(crawlers_windows_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${file} INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
find_library(CRAWLERS_MINGW_ZLIB NAMES libz.a z REQUIRED)
crawlers_windows_library(ZLIB::ZLIB ${CRAWLERS_MINGW_ZLIB})
crawlers_windows_library(PNG::PNG ${deps}/lib/libpng.a ZLIB::ZLIB)
crawlers_windows_library(crawlers_webp_core ${deps}/lib/libwebp.a)
crawlers_windows_library(crawlers_webp_demux ${deps}/lib/libwebpdemux.a crawlers_webp_core)
crawlers_windows_library(PkgConfig::WEBP ${deps}/lib/libwebpmux.a crawlers_webp_demux crawlers_webp_core)
foreach(target ZLIB::ZLIB PNG::PNG PkgConfig::WEBP)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/include")
endforeach()
