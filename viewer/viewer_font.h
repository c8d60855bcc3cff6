// The font the viewer writes with, built into the program: DejaVu Sans Mono
// from Debian's fonts-dejavu-core, its bytes made into a source file when
// the viewer is built (embed_font.cmake).
#ifndef VIEWER_VIEWER_FONT_H
#define VIEWER_VIEWER_FONT_H

#include <cstddef>

extern const unsigned char kViewerFont[];
extern const std::size_t kViewerFontBytes;

#endif  // VIEWER_VIEWER_FONT_H
