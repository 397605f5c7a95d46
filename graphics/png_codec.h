#pragma once
// PNG pictures of bitmaps through libpng: 8-bit RGB files written from a bitmap of
// any depth (16-bit pixels shifted back without replicating bits, so a written
// RGB565 picture reads back to the same pixels), and any PNG read into a top-down
// 24-bit bitmap (32-bit when the file has transparency, the fourth byte its alpha).
// The drawing tests keep their golden pictures this way.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/dstring.h"

class TDibIG;

bool EncodePng(const TDibIG& bitmap, std::vector<std::uint8_t>& out, DString& error);
bool DecodePng(const std::uint8_t* data, std::size_t size, TDibIG& out, DString& error);

// Saves through a temporary file, so a failed save leaves an old file as it was.
bool SavePng(const char* path, const TDibIG& bitmap, DString& error);
bool LoadPng(const char* path, TDibIG& out, DString& error);
