// Precompiled for every test program: GoogleTest and the heaviest standard
// headers, parsed once per build rather than once per test file.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
