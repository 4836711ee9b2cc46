# The audio worklet's mixer: platform/audio/mixer.cpp alone as a standalone wasm module
# (exports only, no JS glue), written to ${LK_WEB_SITE_DIR}/mixer.wasm. Included by this
# folder's CMakeLists.txt, which defines LK_WEB_SITE_DIR and the `site` target.
add_executable(lk_mixer_wasm ${CMAKE_CURRENT_LIST_DIR}/mixer_module.cpp ${CMAKE_SOURCE_DIR}/platform/audio/mixer.cpp)
target_include_directories(lk_mixer_wasm PRIVATE ${CMAKE_SOURCE_DIR})
# The mixer never throws, and exceptions would need JS glue a standalone module does not have
# (emcc turns them on if -fexceptions is anywhere on the line): the build's own exception
# flags are taken off this target. -msimd128 is left out on purpose: it made the mix slower.
foreach(property COMPILE_OPTIONS LINK_OPTIONS)
  get_target_property(options lk_mixer_wasm ${property})
  if(options)
    list(REMOVE_ITEM options -fexceptions -fwasm-exceptions)
    set_target_properties(lk_mixer_wasm PROPERTIES ${property} "${options}")
  endif()
endforeach()
target_compile_options(lk_mixer_wasm PRIVATE ${LK_WARNINGS} -O3 -fno-exceptions)
target_link_options(lk_mixer_wasm PRIVATE -O3 -fno-exceptions -sSTANDALONE_WASM --no-entry
                    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB)
set_target_properties(lk_mixer_wasm PROPERTIES
    OUTPUT_NAME mixer SUFFIX ".wasm" RUNTIME_OUTPUT_DIRECTORY ${LK_WEB_SITE_DIR})
add_dependencies(site lk_mixer_wasm)
