# tarkelo_sharded_test(NAME SHARDS n): the GoogleTest executable NAME as n ctest entries
# (NAME_shard_0 ...), each running every n-th of its tests (GoogleTest's own sharding), so that
# an executable whose tests each take seconds (kills during saves, a full disk) runs on several
# cores side by side. Together the shards run every test once. The shards are started before the
# quick tests (a high COST), so that they do not come last and leave the other cores idle.
function(tarkelo_sharded_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
    math(EXPR last "${arg_SHARDS} - 1")
    foreach(index RANGE ${last})
        add_test(NAME ${name}_shard_${index} COMMAND ${name})
        set_tests_properties(${name}_shard_${index} PROPERTIES
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${arg_SHARDS};GTEST_SHARD_INDEX=${index}"
            COST 100)
    endforeach()
endfunction()
