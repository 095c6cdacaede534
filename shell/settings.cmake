# The settings file Setup.ini: our own private-profile reader and writer, the baud-rate table and
# the four load and save operations. Plain C++, no toolkit.
add_library(tarkelo_settings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/profile_file.cpp
    ${CMAKE_CURRENT_LIST_DIR}/baud_rates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_path.cpp
)
target_include_directories(tarkelo_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarkelo_settings PUBLIC tarkelo_job)
set_target_properties(tarkelo_settings PROPERTIES AUTOMOC OFF)  # no Qt here
