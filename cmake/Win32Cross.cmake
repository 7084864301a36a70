# The 32-bit Windows build, cross-compiled with Debian's i686 mingw-w64
# toolchain through custom commands (the native build stays one CMake
# configuration).
#
# Sets VELDRANE_HAVE_WIN32 when the toolchain is found, and provides
#   win32_add_dll(target OUTPUT file.dll SOURCES ... [INCLUDES ...]
#                 [DEPENDS ...] DEF file.def [RC file.rc]
#                 [ENTRY symbol LIBS ...])
#     With ENTRY the DLL has no C runtime at all: its entry point is the given
#     (decorated) symbol, and it links only the system libraries in LIBS.
#   win32_add_exe(target OUTPUT file.exe SOURCES ... [INCLUDES ...]
#                 [DEPENDS ...] [LIBS ...])

find_program(WIN32_CXX i686-w64-mingw32-g++)
find_program(WIN32_WINDRES i686-w64-mingw32-windres)
find_program(WIN32_OBJDUMP i686-w64-mingw32-objdump)

if(WIN32_CXX AND WIN32_WINDRES AND WIN32_OBJDUMP)
    set(VELDRANE_HAVE_WIN32 ON)
else()
    set(VELDRANE_HAVE_WIN32 OFF)
    message(WARNING
        "The i686 mingw-w64 toolchain (i686-w64-mingw32-g++, -windres, -objdump) "
        "was not found: build/win32/ScriptDll.dll and its tests are skipped. "
        "Install g++-mingw-w64-i686 and binutils-mingw-w64-i686 (tools/install-deps.sh).")
endif()

set(WIN32_CXXFLAGS -std=c++17 -O2 ${VELDRANE_WARNINGS})
# Static runtime: the DLL and the test programs need no MinGW runtime DLL.
# No timestamp in the PE header, so that a rebuild gives the same file.
set(WIN32_LDFLAGS -static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)

# Compiles each source to an object under the target's folder; returns the
# object paths in out_var.
function(_win32_compile target out_var)
    cmake_parse_arguments(PARSE_ARGV 2 WC "" "" "SOURCES;INCLUDES;DEPENDS;FLAGS")
    set(_objdir ${CMAKE_BINARY_DIR}/win32-obj/${target})
    file(MAKE_DIRECTORY ${_objdir})
    set(_incs)
    foreach(_inc IN LISTS WC_INCLUDES)
        list(APPEND _incs -I${_inc})
    endforeach()
    set(_objs)
    foreach(_src IN LISTS WC_SOURCES)
        get_filename_component(_name ${_src} NAME_WE)
        set(_obj ${_objdir}/${_name}.o)
        add_custom_command(
            OUTPUT ${_obj}
            COMMAND ${WIN32_CXX} ${WIN32_CXXFLAGS} ${WC_FLAGS} ${_incs} -MD -MF ${_obj}.d -c ${_src} -o ${_obj}
            DEPENDS ${_src} ${WC_DEPENDS}
            DEPFILE ${_obj}.d
            COMMENT "Compiling ${_name} for 32-bit Windows"
            VERBATIM)
        list(APPEND _objs ${_obj})
    endforeach()
    set(${out_var} ${_objs} PARENT_SCOPE)
endfunction()

function(win32_add_dll target)
    cmake_parse_arguments(PARSE_ARGV 1 WD "" "OUTPUT;DEF;RC;ENTRY" "SOURCES;INCLUDES;DEPENDS;LIBS")
    set(_flags)
    set(_ldflags ${WIN32_LDFLAGS})
    if(WD_ENTRY)
        set(_flags -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
        list(APPEND _ldflags -nostdlib -Wl,--entry,${WD_ENTRY})
    endif()
    set(_libs)
    foreach(_lib IN LISTS WD_LIBS)
        list(APPEND _libs -l${_lib})
    endforeach()
    _win32_compile(${target} _objs SOURCES ${WD_SOURCES} INCLUDES ${WD_INCLUDES} DEPENDS ${WD_DEPENDS}
                   FLAGS ${_flags})
    set(_res)
    if(WD_RC)
        set(_res ${CMAKE_BINARY_DIR}/win32-obj/${target}/resources.o)
        add_custom_command(
            OUTPUT ${_res}
            COMMAND ${WIN32_WINDRES} --input-format=rc --output-format=coff -i ${WD_RC} -o ${_res}
            DEPENDS ${WD_RC}
            COMMENT "Compiling the resources of ${target}"
            VERBATIM)
    endif()
    get_filename_component(_outdir ${WD_OUTPUT} DIRECTORY)
    add_custom_command(
        OUTPUT ${WD_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_outdir}
        COMMAND ${WIN32_CXX} -shared ${_ldflags} -o ${WD_OUTPUT} ${_objs} ${_res} ${WD_DEF} ${_libs}
        DEPENDS ${_objs} ${_res} ${WD_DEF}
        COMMENT "Linking ${WD_OUTPUT}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${WD_OUTPUT})
endfunction()

function(win32_add_exe target)
    cmake_parse_arguments(PARSE_ARGV 1 WE "" "OUTPUT" "SOURCES;INCLUDES;DEPENDS;LIBS")
    _win32_compile(${target} _objs SOURCES ${WE_SOURCES} INCLUDES ${WE_INCLUDES} DEPENDS ${WE_DEPENDS})
    set(_libs)
    foreach(_lib IN LISTS WE_LIBS)
        list(APPEND _libs -l${_lib})
    endforeach()
    get_filename_component(_outdir ${WE_OUTPUT} DIRECTORY)
    add_custom_command(
        OUTPUT ${WE_OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_outdir}
        COMMAND ${WIN32_CXX} ${WIN32_LDFLAGS} -o ${WE_OUTPUT} ${_objs} ${_libs}
        DEPENDS ${_objs}
        COMMENT "Linking ${WE_OUTPUT}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${WE_OUTPUT})
endfunction()
