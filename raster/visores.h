#pragma once
// Installs the raster layer's viewers into the image loader: the program's own
// tiled container files (RMAP, QDEM) open through the container viewer, and a
// large one is shown through a tile-cache viewer (reader threads, the file's
// tile size, bias 0.75, no bars, the shared reader) over it, which clips the
// tiles to the image as the file's edge tiles are.
// Called once at start-up, before any map is opened.
void InstalaVisoresRaster();
