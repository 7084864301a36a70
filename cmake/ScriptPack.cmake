# scriptpack_generate(SCRIPTS_DIR dir OUTPUT file.cpp PACKER target-or-path)
#
# Runs the packager over every script source under SCRIPTS_DIR and writes the
# table's C++ source to OUTPUT. The command depends on every file under the
# folder, and the glob is checked again at each build (CONFIGURE_DEPENDS), so
# changing, adding or removing a script regenerates the table. The list of
# files is kept in OUTPUT.sources, rewritten only when it changes: removing
# or moving a file (which keeps its old time stamp) changes the list, and so
# still regenerates the table.
function(scriptpack_generate)
    cmake_parse_arguments(PARSE_ARGV 0 SP "" "SCRIPTS_DIR;OUTPUT;PACKER" "")
    if(NOT SP_SCRIPTS_DIR OR NOT SP_OUTPUT OR NOT SP_PACKER)
        message(FATAL_ERROR "scriptpack_generate needs SCRIPTS_DIR, OUTPUT and PACKER")
    endif()
    # Every file, not only *.zqscr: the packager also refuses a source whose
    # extension is written in the wrong case, and must get the chance to.
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS LIST_DIRECTORIES false "${SP_SCRIPTS_DIR}/*")
    get_filename_component(_outdir "${SP_OUTPUT}" DIRECTORY)
    file(MAKE_DIRECTORY "${_outdir}")
    list(JOIN _sources "\n" _listing)
    file(CONFIGURE OUTPUT "${SP_OUTPUT}.sources" CONTENT "${_listing}\n" @ONLY)
    if(TARGET ${SP_PACKER})
        set(_packer_dep ${SP_PACKER})
    else()
        set(_packer_dep "${SP_PACKER}")
    endif()
    add_custom_command(
        OUTPUT "${SP_OUTPUT}"
        COMMAND ${SP_PACKER} "${SP_SCRIPTS_DIR}" "${SP_OUTPUT}"
        DEPENDS ${_packer_dep} ${_sources} "${SP_OUTPUT}.sources"
        COMMENT "Packing the script table from ${SP_SCRIPTS_DIR}"
        VERBATIM)
endfunction()
