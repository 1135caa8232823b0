# The content the model generator writes, listed once: the fourteen models in the program's load order
# and the textures they are painted with. From these tables the build generates app/contentnames.h (the
# program's model table and the generator's texture names, for every target that links quillmoor_lib)
# and tools/modelgen/CMakeLists.txt its list of output files.

# One model a line, in load order: its index in the program, its file (models/NAME.3ds) and the piece it
# draws in FEN's letters (PNBRQK White, pnbrqk Black; - for the board and the sky box).
set(QUILLMOOR_MODEL_TABLE
  kChessboard    chessboard  -
  kSkybox        skybox      -
  kBlackPawn     b_pawn      p
  kWhitePawn     w_pawn      P
  kBlackCastle   b_castle    r
  kWhiteCastle   w_castle    R
  kBlackKnight   b_knight    n
  kWhiteKnight   w_knight    N
  kBlackBishop   b_bishop    b
  kWhiteBishop   w_bishop    B
  kBlackKing     b_king      k
  kWhiteKing     w_king      K
  kBlackQueen    b_queen     q
  kWhiteQueen    w_queen     Q
)

# One texture a line: its index in the generator and its file (models/NAME.png), which is also the name of
# the material that uses it.
set(QUILLMOOR_TEXTURE_TABLE
  kSquaresTexture  squares
  kFrameTexture    frame
  kEdgeTexture     edge
  kSkyPxTexture    sky_px
  kSkyNxTexture    sky_nx
  kSkyPyTexture    sky_py
  kSkyNyTexture    sky_ny
  kSkyTopTexture   sky_top
  kSkyBotTexture   sky_bot
  kBoxwoodTexture  boxwood
  kEbonyTexture    ebony
)

# The first cell of each line of a table `width` cells wide, into `out`; a table of broken lines stops the
# configuration.
function(quillmoor_table_lines table width out)
  list(LENGTH ${table} cells)
  math(EXPR rest "${cells} % ${width}")
  if(cells EQUAL 0 OR NOT rest EQUAL 0)
    message(FATAL_ERROR "cmake/content.cmake: ${table} wants ${width} cells a line")
  endif()
  math(EXPR last "${cells} - 1")
  set(starts)
  foreach(at RANGE 0 ${last} ${width})
    list(APPEND starts ${at})
  endforeach()
  set(${out} ${starts} PARENT_SCOPE)
endfunction()

# The build's lists QUILLMOOR_MODEL_NAMES and QUILLMOOR_TEXTURE_NAMES and the header app/contentnames.h,
# from the tables above.
function(quillmoor_content_names)
  set(names)
  quillmoor_table_lines(QUILLMOOR_MODEL_TABLE 3 lines)
  foreach(at ${lines})
    list(SUBLIST QUILLMOOR_MODEL_TABLE ${at} 3 line)
    list(POP_FRONT line index name piece)
    if(piece STREQUAL "-")
      set(piece 0)
    else()
      set(piece "'${piece}'")
    endif()
    list(APPEND names ${name})
    string(APPEND MODEL_INDEX_LINES "    ${index},\n")
    string(APPEND MODEL_FILE_LINES "    {\"${name}\", ${piece}},\n")
  endforeach()
  set(QUILLMOOR_MODEL_NAMES ${names} PARENT_SCOPE)

  set(names)
  quillmoor_table_lines(QUILLMOOR_TEXTURE_TABLE 2 lines)
  foreach(at ${lines})
    list(SUBLIST QUILLMOOR_TEXTURE_TABLE ${at} 2 line)
    list(POP_FRONT line index name)
    list(APPEND names ${name})
    string(APPEND TEXTURE_INDEX_LINES "    ${index},\n")
    string(APPEND TEXTURE_NAME_LINES "    \"${name}\",\n")
  endforeach()
  set(QUILLMOOR_TEXTURE_NAMES ${names} PARENT_SCOPE)

  configure_file(${PROJECT_SOURCE_DIR}/src/app/contentnames.h.in ${CMAKE_BINARY_DIR}/generated/app/contentnames.h
    @ONLY)
endfunction()
quillmoor_content_names()
