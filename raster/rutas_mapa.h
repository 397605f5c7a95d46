#pragma once
// Paths named inside map files.
#include <string>

// The path with '\' taken as '/', "." and empty parts dropped and ".." applied
// to the part before it (a ".." above the start is kept): the key under which a
// chain of map files remembers the files it has read.
std::string Ruta_Normalizada(const char* ruta);
