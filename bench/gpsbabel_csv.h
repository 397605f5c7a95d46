#pragma once
// gpsbabel's comma-separated output ("-o unicsv -F -") read back, for the
// benchmarks that compare their points with gpsbabel's before timing.
#include <cstdio>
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

// Runs gpsbabel's `entrada` (its input options) with comma-separated output and
// calls fila(i, fields) for each row after the header; the rows, or -1 when it
// did not run.
template <class Fila>
int FilasGpsbabel(const std::string& entrada, Fila fila) {
  FILE* p = popen(("gpsbabel " + entrada + " -o unicsv -F -").c_str(), "r");
  if (p == nullptr) return -1;
  char line[1024];
  int n = 0;
  for (bool cabecera = true; std::fgets(line, sizeof line, p) != nullptr; cabecera = false)
    if (!cabecera) fila(n++, CamposCsv(line));
  pclose(p);
  return n;
}

}  // namespace bench
