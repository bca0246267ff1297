# Compiled configuration: cache settings turned into the generated header
# <lumaro/build_config.h>, read by every executable.

set(LUMARO_PRODUCT_NAME "Lumaro" CACHE STRING "Product name")
set(LUMARO_VERSION "${PROJECT_VERSION}" CACHE STRING "Version shown to users and compared with the release feed")
set(LUMARO_APP_ID "it.lumaro.manager" CACHE STRING "Reverse-domain application identifier")
set(LUMARO_WEB_ORIGIN "https://lumaro.it" CACHE STRING "Maker's web origin: release feed and change log")
set(LUMARO_API_BASE "https://api.lumaro.it/api" CACHE STRING "Store service base URL")
# Development key: its secret half is not kept anywhere. Release builds set their own.
set(LUMARO_UPDATE_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQUREQjQxMDE4NEM3OTBFMgpSV1Rpa01lRUFVSGJyWnhRQnlRTUlQZ24xdlgwY1l1YjZyNHFZTDRsd0Y4enlCUXVXN21rVVNoSwo="
  CACHE STRING "Update verification key: Base64 of a minisign public-key file")
set(LUMARO_UPDATER_INSTALL_MODE "passive" CACHE STRING "Windows installer mode: passive, basicUi or quiet")
set(LUMARO_WINDOW_TITLE "Lumaro" CACHE STRING "Main window title")
set(LUMARO_WINDOW_WIDTH 1280 CACHE STRING "Main window inner width, logical pixels")
set(LUMARO_WINDOW_HEIGHT 800 CACHE STRING "Main window inner height, logical pixels")
option(LUMARO_WINDOW_RESIZABLE "Main window can be resized" ON)
option(LUMARO_WINDOW_FULLSCREEN "Main window starts full screen" OFF)
option(LUMARO_DEVELOPMENT_BUILD "Accept --api-base and LUMARO_API_BASE at run time" ON)

include(${CMAKE_CURRENT_LIST_DIR}/LumaroConfigChecks.cmake)
lumaro_check_update_key("${LUMARO_UPDATE_PUBKEY}" key_error)
if(key_error)
  message(FATAL_ERROR "LUMARO_UPDATE_PUBKEY: ${key_error}")
endif()
lumaro_check_config(config_error)
if(config_error)
  message(FATAL_ERROR "${config_error}")
endif()

set(LUMARO_RELEASE_FEED_ENDPOINT "${LUMARO_WEB_ORIGIN}/desktop/latest.json")
foreach(flag LUMARO_WINDOW_RESIZABLE LUMARO_WINDOW_FULLSCREEN LUMARO_DEVELOPMENT_BUILD)
  if(${flag})
    set(${flag}_CXX true)
  else()
    set(${flag}_CXX false)
  endif()
endforeach()

set(LUMARO_GENERATED_INCLUDE_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
  "${LUMARO_GENERATED_INCLUDE_DIR}/lumaro/build_config.h" @ONLY)
add_library(lumaro_build_config INTERFACE)
target_include_directories(lumaro_build_config INTERFACE "${LUMARO_GENERATED_INCLUDE_DIR}")
