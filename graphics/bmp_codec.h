#pragma once
// BMP files: the header probe. The reader itself is TDibIG::LoadFile and
// TDibIG::ReadBMP (graphics/dib.h).
//
// Accepted: the 12-byte OS/2 core header and the 40-byte Windows header; 1, 4,
// 8, 16, 24 and 32 bits per pixel; uncompressed or bit-field pixels; bottom-up
// and top-down rows. 16-bit pixels become RGB565 whatever their masks, 32-bit
// pixels blue, green, red and a fourth byte. Run-length and embedded JPEG or
// PNG data are refused, and every size is checked against the file before any
// memory is taken, so a damaged or hostile file gives an error text.

// Width, height (signed as stored: negative for top-down rows) and bit count of
// a BMP file from its headers; false when the file cannot be read or is not a
// BMP with a 12- or 40-byte header.
bool ReadBMPSize(const char* path, int& width, int& height, int& bits);
