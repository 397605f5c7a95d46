// Precompiled for every layer library in clang builds: the standard headers the
// layers use most, parsed once per build rather than once per source file (they
// are most of what each file compiles). Every source still includes what it uses:
// the GCC builds, which take no precompiled header, check that.
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>
