# The programs' Windows resources, their icon and version record, as an
# object library (project1_resources) compiled with windres. Needs no Qt, so
# that the record can be checked in any Windows build.
enable_language(RC)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

# The icon from the same SVG as on Linux, in the sizes Explorer and the task
# bar ask for; the largest is kept as PNG inside the .ico, as Windows expects.
set(icon_svg ${PROJECT_SOURCE_DIR}/src/window/desktop/newaddresses.svg)
set(icon_dir ${CMAKE_BINARY_DIR}/windows-icon)
set(NEWADDR_ICO ${icon_dir}/newaddresses.ico)
set(icon_pngs)
set(render_commands)
foreach(size 16 24 32 48 64 256)
  list(APPEND icon_pngs ${icon_dir}/${size}.png)
  list(APPEND render_commands COMMAND ${RSVG_CONVERT} --width ${size} --height ${size}
    --output ${icon_dir}/${size}.png ${icon_svg})
endforeach()
list(REMOVE_ITEM icon_pngs ${icon_dir}/256.png)
add_custom_command(OUTPUT ${NEWADDR_ICO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  ${render_commands}
  COMMAND ${ICOTOOL} --create --output ${NEWADDR_ICO} ${icon_pngs} --raw=${icon_dir}/256.png
  DEPENDS ${icon_svg}
  COMMENT "Rendering the Windows icon"
  VERBATIM)

configure_file(${PROJECT_SOURCE_DIR}/src/window/windows/project1.rc.in ${CMAKE_BINARY_DIR}/project1.rc @ONLY)
add_library(project1_resources OBJECT ${CMAKE_BINARY_DIR}/project1.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/project1.rc PROPERTIES OBJECT_DEPENDS ${NEWADDR_ICO})
