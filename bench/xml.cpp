// The XML tree against libxml2 on the same bytes: a GPX document of 200,000
// waypoints read from memory into a tree, and the tree freed; once with names
// beyond ASCII (five scripts) and once with ASCII names of the same bytes
// otherwise. Prints the ratios (libxml2's time / ours; above 1 ours is faster),
// and that of the ASCII names to the others (above 1/1.1 the names beyond ASCII
// cost less than a tenth more).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/nombres_bench.h"
#include "bench/ratio_report.h"
#include "elements/item_xml.h"
#include "elements/lector_xml.h"

#include <libxml/parser.h>

namespace {

// Waypoints as GPX writers commonly write them: attributes, a few short
// elements, some non-ASCII text and an entity.
std::string Escribe_Documento(bool ascii) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"bench\">\n";
  char line[512];
  for (int i = 0; i < 200000; ++i) {
    std::snprintf(line, sizeof line,
                  "  <wpt lat=\"%.7f\" lon=\"%.7f\">\n    <ele>%.1f</ele>\n"
                  "    <time>2024-01-01T10:%02d:%02dZ</time>\n    <name>%s</name>\n"
                  "    <cmt>Caf\xC3\xA9 &amp; fuel %d</cmt>\n    <sym>Flag, Blue</sym>\n  </wpt>\n",
                  41.0 + i * 1e-5, 2.0 + i * 1e-5, 100.0 + i % 1000, (i / 60) % 60, i % 60,
                  bench::Nombre_Waypoint(i, ascii).c_str(), i);
    s += line;
  }
  s += "</gpx>\n";
  return s;
}

const std::string& Document(bool ascii) {
  static const std::string names = Escribe_Documento(false);
  static const std::string plain = Escribe_Documento(true);
  return ascii ? plain : names;
}

void XmlOurs(benchmark::State& state, bool ascii) {
  const std::string& doc = Document(ascii);
  for (auto _ : state) {
    TItemXML root;
    DString error;
    TLectorXML reader;
    if (!reader.Lee_Memoria(doc.data(), doc.size(), root, error)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(root.Num_Hijos());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK_CAPTURE(XmlOurs, ascii, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XmlOurs, names, false)->Unit(benchmark::kMillisecond);

void XmlLibxml2(benchmark::State& state, bool ascii) {
  const std::string& doc = Document(ascii);
  for (auto _ : state) {
    xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.gpx", nullptr,
                                   XML_PARSE_NONET | XML_PARSE_HUGE);
    if (tree == nullptr) state.SkipWithError("libxml2 refused the document");
    benchmark::DoNotOptimize(tree);
    xmlFreeDoc(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}
BENCHMARK_CAPTURE(XmlLibxml2, ascii, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(XmlLibxml2, names, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"XmlOurs/ascii", "XmlLibxml2/ascii"},
                               {"XmlOurs/names", "XmlLibxml2/names"},
                               {"XmlOurs/names", "XmlOurs/ascii"}});
}
