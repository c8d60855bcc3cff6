// A frame saved as a PNG picture (stb_image_write): the back buffer as
// drawn, before Present, in a new file that takes no other's place.
#ifndef VIEWER_PICTURE_FILE_H
#define VIEWER_PICTURE_FILE_H

#include <windows.h>
#include <d3d8.h>

#include <string>

namespace viewer {

// Writes the frame to the first free name vop-view-NNN.png of the folder
// (empty: the current one); its full path in *path, or why not in *error.
bool SavePicture(IDirect3DDevice8* device, const std::string& folder, std::string* path, std::string* error);

}  // namespace viewer

#endif  // VIEWER_PICTURE_FILE_H
