#pragma once
// The GIF decoder: the first image of a GIF 87a or 89a file into a bottom-up
// bitmap of 1, 4 or 8 bits per pixel with the file's colour table.
//
// A transparent index (graphic control extension) widens the table to 256
// entries, the added ones white, and makes entry 255 white when a full table had
// no white. Without any table the bitmap gets the grey ramp. Interlaced images
// are put in their rows; damaged or short image data leaves the rows it did not
// reach as created (index 0) and still counts as read.
#include "core/dstring.h"

class TDibIG;

// 1 when an image was read into `target`. 0 with the reason in `error`:
// "Error opening gif:" and the path when the file cannot be opened, "Error 2
// opening gif" and the path without a separator for a file that does not start
// with "GIF8", "Error 3 opening gif" and the path when the bitmap cannot be
// made, "Error 4 opening gif (no image):" and the path when the file holds no
// decodable image (a trailer first, a bad code size, a cut descriptor).
int LeeGIF(const char* path, TDibIG& target, DString& error);
