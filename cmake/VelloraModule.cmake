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

# The test preset builds the project's libraries shared: linked statically,
# with the sanitizers' data, every test program carried the whole product and
# its link took gigabytes of memory. The release build stays static, and so
# does the bench preset's, whose start-up is measured as the installed
# program's (loading the shared libraries adds to it).
option(VELLORA_SHARED_LIBS "Build the project's libraries shared (test builds)" OFF)
if(VELLORA_SHARED_LIBS)
    set(VELLORA_LIBRARY_KIND SHARED)
else()
    set(VELLORA_LIBRARY_KIND STATIC)
endif()

# A shared library of ours compiles as it does static (no export macro is
# used), so that the compiler cache serves both builds.
function(vellora_library_settings target)
    if(VELLORA_SHARED_LIBS)
        set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
    endif()
endfunction()

# vellora_add_qml_library(<target> URI <uri>)
# The backing library of a QML module, made before its qt_add_qml_module.
# Shared, its plugin stays static, made here: the programs import the plugins
# (Q_IMPORT_QML_PLUGIN), so the module's types are registered once, from the
# one library that holds them.
function(vellora_add_qml_library target)
    cmake_parse_arguments(ARG "" "URI" "" ${ARGN})
    qt_add_library(${target} ${VELLORA_LIBRARY_KIND})
    vellora_library_settings(${target})
    if(VELLORA_SHARED_LIBS)
        string(REPLACE "." "_" class "${ARG_URI}")
        qt_add_plugin(${target}plugin STATIC PLUGIN_TYPE qml_plugin CLASS_NAME ${class}Plugin)
    endif()
endfunction()

# vellora_program_links(<var> <plugin>...)
# The QML plugins as items of a library's PUBLIC links: every program that
# links the library links them. A shared library passes them on without
# holding them: a static plugin in a shared library and in the program would
# register its module twice.
function(vellora_program_links var)
    set(items ${ARGN})
    if(VELLORA_SHARED_LIBS)
        list(TRANSFORM items REPLACE "^(.+)$" "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:\\1>")
    endif()
    set(${var} "${items}" PARENT_SCOPE)
endfunction()

# vellora_add_module(<Name> SOURCES ... [DEPS <link items>] [ALIAS <ns::name>])
# Adds the library Vellora<Name> (alias Vellora::<Name>; static, or shared
# with VELLORA_SHARED_LIBS) whose includes are written from Sources/ (or from
# the folder above for the SDK).
function(vellora_add_module name)
    cmake_parse_arguments(ARG "" "TARGET;ALIAS;INCLUDE_ROOT" "SOURCES;DEPS" ${ARGN})
    set(target Vellora${name})
    if(ARG_TARGET)
        set(target ${ARG_TARGET})
    endif()
    add_library(${target} ${VELLORA_LIBRARY_KIND} ${ARG_SOURCES})
    vellora_library_settings(${target})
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
        # Freed memory is overwritten, so that a read of it inside a library
        # that is not instrumented (Qt) fails at once instead of reading what
        # the allocator's quarantine kept intact.
        ASAN_OPTIONS=detect_leaks=1:max_free_fill_size=4096:free_fill_byte=190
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

# Module selection (VELLORA_ONLY) over the root's VELLORA_MODULES,
# VELLORA_MODULE_DEPENDENCIES ("<module>:<module>,?<module>…") and
# VELLORA_TEST_FOLDERS ("<folder>:<module>[:<module>,?<module>…]"), where
# "?" marks a module used only where it is built anyway.

# The given modules and every module they stand on; with `optional` true,
# also those they use only where these are built (written "?<module>").
function(vellora_with_dependencies modules optional result)
    set(found "")
    set(pending ${modules})
    while(pending)
        list(POP_FRONT pending module)
        if(module MATCHES "^[?](.*)$")
            if(NOT optional)
                continue()
            endif()
            set(module "${CMAKE_MATCH_1}")
        endif()
        if(module IN_LIST found)
            continue()
        endif()
        list(APPEND found ${module})
        foreach(entry IN LISTS VELLORA_MODULE_DEPENDENCIES)
            if(entry MATCHES "^${module}:(.*)$")
                string(REPLACE "," ";" dependencies "${CMAKE_MATCH_1}")
                list(APPEND pending ${dependencies})
            endif()
        endforeach()
    endwhile()
    set(${result} "${found}" PARENT_SCOPE)
endfunction()

# The modules a test folder's programs link: its own and those after the
# second colon of its entry.
function(vellora_test_folder_modules entry result)
    string(REPLACE ":" ";" fields "${entry}")
    list(GET fields 1 modules)
    list(LENGTH fields count)
    if(count GREATER 2)
        list(GET fields 2 others)
        string(REPLACE "," ";" others "${others}")
        list(APPEND modules ${others})
    endif()
    set(${result} "${modules}" PARENT_SCOPE)
endfunction()

# The targets made in `dir` and the folders below it.
function(vellora_folder_targets dir result)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(folders DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        vellora_folder_targets("${folder}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${result} "${targets}" PARENT_SCOPE)
endfunction()

# The module (folder name) that makes `target`; empty for one made outside
# the modules.
function(vellora_module_of target result)
    set(module "")
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
        set(target ${aliased})
    endif()
    get_target_property(imported ${target} IMPORTED)
    if(NOT imported)
        get_target_property(dir ${target} SOURCE_DIR)
        foreach(folder IN LISTS VELLORA_MODULES)
            cmake_path(ABSOLUTE_PATH folder NORMALIZE)
            cmake_path(IS_PREFIX folder "${dir}" NORMALIZE inside)
            if(inside)
                cmake_path(GET folder FILENAME module)
            endif()
        endforeach()
    endif()
    set(${result} "${module}" PARENT_SCOPE)
endfunction()

# Stops the configuration where a target made in `folder` links or waits for
# a target of a module that is not in `allowed`.
function(vellora_check_links folder allowed)
    vellora_folder_targets("${CMAKE_CURRENT_SOURCE_DIR}/${folder}" targets)
    foreach(target IN LISTS targets)
        # Qt's aggregates (all_qmltyperegistrations, all_qmllint…) gather
        # every module's.
        if(target MATCHES "^all_")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        get_target_property(waits ${target} MANUALLY_ADDED_DEPENDENCIES)
        foreach(item IN LISTS links interface waits)
            if(TARGET "${item}")
                vellora_module_of("${item}" module)
                if(module AND NOT module IN_LIST allowed)
                    message(FATAL_ERROR "${target} in ${folder} needs ${item} of ${module}: "
                        "add ${module} to its entry in VELLORA_MODULE_DEPENDENCIES or VELLORA_TEST_FOLDERS")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# A program of the application: Qt's libraries and the C++ library lead its
# list of shared libraries. The dynamic loader looks every symbol up along
# that list, and most of the symbols the libraries need are Qt's: with the
# media and WebRTC libraries ahead of Qt, each lookup passed them first.
function(vellora_qt_libraries_first target)
    set(first)
    foreach(library Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick)
        list(APPEND first "$<TARGET_LINKER_FILE:${library}>")
    endforeach()
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${first} "-lstdc++" "LINKER:--pop-state")
endfunction()
