# The communication log: a compact line store, its list model and the list view (ListBox2).
add_library(tarkelo_log STATIC
    ${CMAKE_CURRENT_LIST_DIR}/line_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/communication_log.cpp
    ${CMAKE_CURRENT_LIST_DIR}/communication_log.h
    ${CMAKE_CURRENT_LIST_DIR}/log_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/log_view.h)
target_include_directories(tarkelo_log PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarkelo_log PUBLIC Qt6::Widgets tarkelo_protocol)
