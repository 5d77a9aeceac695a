# Shared settings of every target: warnings and Qt's strictness defines.
add_library(vellora_strict INTERFACE)
target_compile_options(vellora_strict INTERFACE -Wall -Wextra -Wpedantic -Werror=switch)
target_compile_definitions(vellora_strict INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
# The test preset (what CI builds) makes a warning in our own code an error;
# only targets that link vellora_strict get it, never the libraries below us.
option(VELLORA_WARNINGS_AS_ERRORS "Treat warnings in the project's own targets as errors" OFF)
if(VELLORA_WARNINGS_AS_ERRORS)
    target_compile_options(vellora_strict INTERFACE -Werror)
endif()

# vellora_add_module(<Name> SOURCES ... [DEPS <link items>] [ALIAS <ns::name>])
# Adds the static library Vellora<Name> (alias Vellora::<Name>) whose includes
# are written from Sources/ (or from the folder above for the SDK).
function(vellora_add_module name)
    cmake_parse_arguments(ARG "" "TARGET;ALIAS;INCLUDE_ROOT" "SOURCES;DEPS" ${ARGN})
    set(target Vellora${name})
    if(ARG_TARGET)
        set(target ${ARG_TARGET})
    endif()
    add_library(${target} STATIC ${ARG_SOURCES})
    if(ARG_ALIAS)
        add_library(${ARG_ALIAS} ALIAS ${target})
    else()
        add_library(Vellora::${name} ALIAS ${target})
    endif()
    set(root "${PROJECT_SOURCE_DIR}/Sources")
    if(ARG_INCLUDE_ROOT)
        set(root "${ARG_INCLUDE_ROOT}")
    endif()
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PRIVATE vellora_strict ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vellora_add_test(<Name> SOURCES ... [DEPS ...] [LAUNCHER keyring|pulse|keyring-pulse|system-bus|system-bus-pulse] [TIMEOUT s])
# A GoogleTest program with the Qt test main of Tests/Support; every test case
# becomes a CTest test that runs offscreen with a private runtime folder, with
# leak checks on (what the libraries below us keep is in lsan.supp).
function(vellora_add_test name)
    cmake_parse_arguments(ARG "" "LAUNCHER;TIMEOUT" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE vellora_strict Vellora::TestSupport ${ARG_DEPS})
    set(timeout 60)
    if(ARG_TIMEOUT)
        set(timeout ${ARG_TIMEOUT})
    endif()
    set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_runtime_dir.sh")
    if(ARG_LAUNCHER STREQUAL "keyring")
        set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_keyring.sh")
    elseif(ARG_LAUNCHER STREQUAL "pulse")
        set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_pulse.sh")
    elseif(ARG_LAUNCHER STREQUAL "system-bus")
        set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_system_bus.sh")
    elseif(ARG_LAUNCHER STREQUAL "system-bus-pulse")
        set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_system_bus.sh;${PROJECT_SOURCE_DIR}/Tests/Support/with_pulse.sh")
    elseif(ARG_LAUNCHER STREQUAL "keyring-pulse")
        set(launcher "${PROJECT_SOURCE_DIR}/Tests/Support/with_keyring.sh;${PROJECT_SOURCE_DIR}/Tests/Support/with_pulse.sh")
    endif()
    # The environment goes in front of the launcher through env(1): a list
    # handed to gtest_discover_tests' PROPERTIES keeps only its first item.
    set(environment
        QT_QPA_PLATFORM=offscreen
        QT_QUICK_BACKEND=software
        ASAN_OPTIONS=detect_leaks=1
        LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/Tests/Support/lsan.supp:print_suppressions=0
        VELLORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}
        VELLORA_BINARY_DIR=${PROJECT_BINARY_DIR})
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${environment};${launcher}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_PREFIX "${name}."
        NO_PRETTY_VALUES
        PROPERTIES TIMEOUT ${timeout})
endfunction()
