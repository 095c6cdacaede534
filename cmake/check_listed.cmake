# Every folder and every source is added by name, never by a glob. This check makes a missing
# entry loud: a folder holding a CMakeLists.txt that no add_subdirectory line adds, or a .cpp that
# no target of its folder lists, fails the configure instead of silently dropping a program or
# some of its tests. A source built only under an option names itself in the folder's
# TARKELO_OPTIONAL_SOURCES property, and a subfolder added only under an option (tests/, bench/)
# in its parent's TARKELO_OPTIONAL_FOLDERS property.
function(tarkelo_check_listed directory)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    get_property(optional_folders DIRECTORY ${directory} PROPERTY TARKELO_OPTIONAL_FOLDERS)
    list(TRANSFORM optional_folders PREPEND ${directory}/)
    file(GLOB entries LIST_DIRECTORIES true ${directory}/*)
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt
           AND NOT entry IN_LIST subdirectories AND NOT entry IN_LIST optional_folders)
            message(FATAL_ERROR "${entry} has a CMakeLists.txt but no add_subdirectory line adds it")
        endif()
    endforeach()

    set(listed "")
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(sources)
            foreach(source IN LISTS sources)
                get_filename_component(path ${source} ABSOLUTE BASE_DIR ${directory})
                list(APPEND listed ${path})
            endforeach()
        endif()
    endforeach()
    get_property(optional DIRECTORY ${directory} PROPERTY TARKELO_OPTIONAL_SOURCES)
    foreach(source IN LISTS optional)
        list(APPEND listed ${directory}/${source})
    endforeach()
    file(GLOB cpp_files ${directory}/*.cpp)
    foreach(file IN LISTS cpp_files)
        if(NOT file IN_LIST listed)
            message(FATAL_ERROR "${file} is in no target of its folder's CMakeLists.txt")
        endif()
    endforeach()

    foreach(subdirectory IN LISTS subdirectories)
        tarkelo_check_listed(${subdirectory})
    endforeach()
endfunction()
