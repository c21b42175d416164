# pelto_add_test(NAME <name> COMMAND <cmd> [args...] [X11] [NO_WM] [OFFSCREEN] [TIMEOUT <s>]
#                [ENVIRONMENT <VAR=value>...])
#
# Registers a ctest test with the sanitizer options set. X11 runs the command through
# tests/support/with-x11 (own Xvfb + openbox, temporary HOME/XDG folders); NO_WM leaves openbox
# out. OFFSCREEN sets QT_QPA_PLATFORM=offscreen. Tests that need neither still get a temporary
# HOME through with-x11's environment only when they ask for X11.
set(PELTO_WITH_X11 ${PROJECT_SOURCE_DIR}/tests/support/with-x11)
set(PELTO_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_string_checks=0"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp:print_stacktrace=1:halt_on_error=1")

function(pelto_add_test)
    cmake_parse_arguments(T "X11;NO_WM;OFFSCREEN" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
    set(cmd ${T_COMMAND})
    if(T_X11)
        if(T_NO_WM)
            set(cmd ${PELTO_WITH_X11} --no-wm ${cmd})
        else()
            set(cmd ${PELTO_WITH_X11} ${cmd})
        endif()
    endif()
    add_test(NAME ${T_NAME} COMMAND ${cmd})
    set(env ${PELTO_SANITIZER_ENV} ${T_ENVIRONMENT} "QT_QUICK_CONTROLS_STYLE=Basic")
    if(T_OFFSCREEN)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
endfunction()

# One precompiled header for every test that links the App (see cmake/PeltoPrecompiled.h),
# built once here with the App's usage requirements instead of once per test. GCC drops a
# precompiled header when a macro it was built with is defined differently, so it gets only the
# App's definitions, which every test shares: not QtTest's, whose folder names differ per test.
if(PELTO_TEST_PCH)
    add_library(pelto_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/PeltoPrecompiled.cpp)
    target_link_libraries(pelto_test_pch PRIVATE pelto_app)
    target_precompile_headers(pelto_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PeltoPrecompiled.h)
    set_target_properties(pelto_test_pch PROPERTIES AUTOMOC OFF)
    if(PELTO_SANITIZE)
        # Built with the tests' flags (tests/CMakeLists.txt).
        target_compile_options(pelto_test_pch PRIVATE -fno-sanitize=undefined)
    endif()
endif()

# pelto_use_test_pch(<target>): the test executable <target>, which links the App, compiles with
# the shared precompiled header.
function(pelto_use_test_pch target)
    if(PELTO_TEST_PCH)
        target_precompile_headers(${target} REUSE_FROM pelto_test_pch)
        # The moc file of a test is nearly always empty: it compiles in a tenth of a second alone
        # and in seven with the precompiled header, whose templates GCC still instantiates.
        set_source_files_properties(
            ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
            PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# pelto_add_qt_test(<Name> SOURCES <files...> LIBS <targets...> [X11] [NO_WM] [OFFSCREEN] ...)
# Builds a QtTest executable named <Name> and registers it with pelto_add_test.
function(pelto_add_qt_test name)
    cmake_parse_arguments(T "X11;NO_WM;OFFSCREEN" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;ARGS" ${ARGN})
    # A test that lists the devbackend's process wrapper links the one compiled copy of it
    # (tests/support) instead of compiling its own.
    set(devbackend_process ${PROJECT_SOURCE_DIR}/tests/support/DevBackendProcess.cpp)
    if(devbackend_process IN_LIST T_SOURCES)
        list(REMOVE_ITEM T_SOURCES ${devbackend_process})
        list(APPEND T_LIBS pelto_devbackend_process)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    foreach(app_lib pelto_app pelto_test_doubles pelto_test_support)
        if(app_lib IN_LIST T_LIBS)
            pelto_use_test_pch(${name})
            break()
        endif()
    endforeach()
    set(flags)
    foreach(f X11 NO_WM OFFSCREEN)
        if(T_${f})
            list(APPEND flags ${f})
        endif()
    endforeach()
    set(extra)
    if(T_TIMEOUT)
        list(APPEND extra TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_ENVIRONMENT)
        list(APPEND extra ENVIRONMENT ${T_ENVIRONMENT})
    endif()
    pelto_add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> ${T_ARGS} ${flags} ${extra})
endfunction()
