# Writes a font file's bytes as a C++ source file (kViewerFont and
# kViewerFontBytes, viewer_font.h), for the viewer to build in.
#   cmake -DFONT=FILE.ttf -DOUT=FILE.cpp -P embed_font.cmake
file(READ "${FONT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR bytes "${digits} / 2")
# Sixty-four bytes a line.
string(REGEX REPLACE "(................................................................................................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
file(WRITE "${OUT}.new"
     "// Made from ${FONT} by viewer/embed_font.cmake.\n#include \"viewer_font.h\"\n\n"
     "extern const unsigned char kViewerFont[] = {\n${body}\n};\n"
     "extern const std::size_t kViewerFontBytes = ${bytes};\n")
file(RENAME "${OUT}.new" "${OUT}")
