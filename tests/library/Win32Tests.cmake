# Tests of the 32-bit Windows DLL (label win32).
#
#   win32.exports          export and import tables, read with objdump
#   win32.version_block    the version resource, read back with windres
#   win32.emulated_table   the DLL loaded and its x86 code run in an emulated
#                          CPU (pe_run): same table as the native build
#   win32.wine_*           a 32-bit Windows program (win32_probe.exe) loads the
#                          DLL under Wine: same table as the native build.
#                          Skipped on machines that cannot run 32-bit code.

set(SCRIPTDLL_WIN32 ${VELDRANE_WIN32_DIR}/ScriptDll.dll)
set(WIN32_TEST_DIR ${CMAKE_BINARY_DIR}/win32-tests)

add_test(NAME win32.exports
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32_exports.sh ${WIN32_OBJDUMP} ${SCRIPTDLL_WIN32})
add_test(NAME win32.version_block
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/win32_version.sh ${WIN32_WINDRES} ${SCRIPTDLL_WIN32}
            ${CMAKE_CURRENT_SOURCE_DIR}/win32_version.expected)
set_tests_properties(win32.exports win32.version_block PROPERTIES LABELS win32)

# The DLL's own code, run in an emulated 32-bit x86 CPU.
find_path(UNICORN_INCLUDE_DIR unicorn/unicorn.h)
find_library(UNICORN_LIBRARY unicorn)
if(UNICORN_INCLUDE_DIR AND UNICORN_LIBRARY)
    add_executable(pe_run pe_run.cpp)
    target_include_directories(pe_run SYSTEM PRIVATE ${UNICORN_INCLUDE_DIR})
    target_link_libraries(pe_run PRIVATE ${UNICORN_LIBRARY})
    add_dependencies(pe_run ScriptDll_win32)
    add_test(NAME win32.emulated_table
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/compare_table.sh
                $<TARGET_FILE:table_probe> $<TARGET_FILE:ScriptDll>
                -- $<TARGET_FILE:pe_run> ${SCRIPTDLL_WIN32})
    set_tests_properties(win32.emulated_table PROPERTIES LABELS win32 TIMEOUT 300)
else()
    message(WARNING "Unicorn (libunicorn-dev) not found: win32.emulated_table is not built")
endif()

# The 32-bit Windows test program and the Wine runs.
win32_add_exe(win32_probe
    OUTPUT ${WIN32_TEST_DIR}/win32_probe.exe
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/win32_probe.cpp
    INCLUDES ${CMAKE_SOURCE_DIR}/library
    DEPENDS ${CMAKE_SOURCE_DIR}/library/ScriptDll.h
    LIBS version)

set(WINE_SH ${CMAKE_CURRENT_SOURCE_DIR}/wine.sh)
set(WINE_PREFIX ${WIN32_TEST_DIR}/wineprefix)
add_test(NAME win32.wine_setup COMMAND bash ${WINE_SH} setup ${WINE_PREFIX})
add_test(NAME win32.wine_table
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/compare_table.sh
            $<TARGET_FILE:table_probe> $<TARGET_FILE:ScriptDll>
            -- bash ${WINE_SH} run ${WINE_PREFIX} ${VELDRANE_WIN32_DIR}
               ${WIN32_TEST_DIR}/win32_probe.exe ScriptDll.dll)
add_test(NAME win32.wine_version
    COMMAND bash ${WINE_SH} run ${WINE_PREFIX} ${VELDRANE_WIN32_DIR}
            ${WIN32_TEST_DIR}/win32_probe.exe --version ScriptDll.dll)
add_test(NAME win32.wine_cleanup COMMAND bash ${WINE_SH} cleanup ${WINE_PREFIX})
set_tests_properties(win32.wine_setup win32.wine_table win32.wine_version win32.wine_cleanup PROPERTIES
    LABELS "win32;wine" SKIP_RETURN_CODE 77 TIMEOUT 900)
set_tests_properties(win32.wine_setup PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(win32.wine_table win32.wine_version PROPERTIES FIXTURES_REQUIRED wine)
set_tests_properties(win32.wine_cleanup PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(win32.wine_version PROPERTIES
    PASS_REGULAR_EXPRESSION "fixed file version 5\\.50\\.4\\.785\nfixed product version 5\\.50\\.0\\.0\nfile type dll\ntranslation 0409 1200\nFileDescription ScriptDll\nInternalName ScriptDll\nOriginalFilename ScriptDll\\.dll\nFileVersion 5\\.50\\.4\\.785\nProductVersion 5\\.50\n"
    SKIP_REGULAR_EXPRESSION "SKIP: ")
