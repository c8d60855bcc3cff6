// The compiled part of Debian's stb headers (libstb-dev) that the viewer
// uses: stb_truetype rasterises its font, stb_image_write writes its
// pictures. Built without the project's warnings: the code is theirs.
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"
