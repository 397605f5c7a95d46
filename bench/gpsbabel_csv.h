#pragma once
// gpsbabel's comma-separated output ("-o unicsv -F -") read back, for the
// benchmarks that compare their points with gpsbabel's before timing.
#include <string>
#include <vector>

namespace bench {

// The fields of a line of comma-separated values, quotes taken off ("" is ").
inline std::vector<std::string> CamposCsv(const char* line) {
  std::vector<std::string> f(1);
  bool entre_comillas = false;
  for (const char* c = line; *c != '\0' && *c != '\n' && *c != '\r'; ++c) {
    if (*c == '"') {
      if (entre_comillas && c[1] == '"') f.back() += *++c;
      else entre_comillas = !entre_comillas;
    } else if (*c == ',' && !entre_comillas) {
      f.emplace_back();
    } else {
      f.back() += *c;
    }
  }
  return f;
}

}  // namespace bench
