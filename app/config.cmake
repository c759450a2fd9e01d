# What the emitters need of the configuration, as its own library: the
# configuration records and their reading (config/), the JSON text module
# they use (json/) and the platform layer (platform/).  Its one public
# header, quillmere/config/options.h, holds the option records handed to the
# emitters; everything else stays private to app.
set(config_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB config_sources CONFIGURE_DEPENDS
  ${config_dir}/src/config/*.cpp ${config_dir}/src/json/*.cpp ${config_dir}/src/platform/*.cpp)
add_library(quillmere_config STATIC ${config_sources})
add_library(quillmere::config ALIAS quillmere_config)
target_include_directories(quillmere_config PUBLIC ${config_dir}/include PRIVATE ${config_dir}/src)
target_link_libraries(quillmere_config
  PUBLIC quillmere::core
  PRIVATE tomlplusplus::tomlplusplus)
