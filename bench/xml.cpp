// The XML tree against libxml2 on the same bytes: a GPX document of 200,000
// waypoints read from memory into a tree, and the tree freed; once with names
// beyond ASCII (five scripts) and once with ASCII names of the same bytes
// otherwise. Prints the ratios (libxml2's time / ours; above 1 ours is faster),
// and that of the ASCII names to the others (above 1/1.1 the names beyond ASCII
// cost less than a tenth more). Before timing, both trees' waypoints (count,
// names and comments) are compared.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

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

// Each waypoint's name and comment ("name|comment"), as our tree holds them.
std::vector<std::string> TextosNuestros(const std::string& doc) {
  std::vector<std::string> r;
  TItemXML root;
  DString error;
  TLectorXML reader;
  if (!reader.Lee_Memoria(doc.data(), doc.size(), root, error)) return r;
  const TItemXML* gpx = root.nombre == "gpx" ? &root : root.Busca_Hijo("gpx");
  for (int i = 0; gpx != nullptr && i < gpx->Num_Hijos(); ++i) {
    const TItemXML& w = gpx->Hijo(i);
    if (w.nombre != "wpt" || w.Es_Atributo()) continue;
    const TItemXML* n = w.Busca_Hijo("name");
    const TItemXML* c = w.Busca_Hijo("cmt");
    r.push_back(std::string(n ? n->texto.Text() : "") + "|" + (c ? c->texto.Text() : ""));
  }
  return r;
}

// The same from libxml2's tree.
std::vector<std::string> TextosLibxml2(const std::string& doc) {
  std::vector<std::string> r;
  xmlDocPtr tree = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.gpx", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_HUGE);
  if (tree == nullptr) return r;
  auto texto = [](xmlNodePtr w, const char* name) {
    for (xmlNodePtr c = w->children; c != nullptr; c = c->next)
      if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, BAD_CAST name) == 0) {
        xmlChar* t = xmlNodeGetContent(c);
        std::string s(reinterpret_cast<const char*>(t));
        xmlFree(t);
        return s;
      }
    return std::string();
  };
  for (xmlNodePtr w = xmlDocGetRootElement(tree)->children; w != nullptr; w = w->next)
    if (w->type == XML_ELEMENT_NODE && xmlStrcmp(w->name, BAD_CAST "wpt") == 0)
      r.push_back(texto(w, "name") + "|" + texto(w, "cmt"));
  xmlFreeDoc(tree);
  return r;
}

// Both trees' waypoints before timing: the same count, names and comments.
bool SameTrees() {
  for (const bool ascii : {true, false}) {
    const std::vector<std::string> a = TextosNuestros(Document(ascii)), b = TextosLibxml2(Document(ascii));
    const bool same = a == b && a.size() == 200000;
    std::fprintf(same ? stdout : stderr, "%s names: %zu waypoints ours, %zu libxml2's%s\n", ascii ? "ASCII" : "other",
                 a.size(), b.size(), same ? ", names and comments equal" : ": the trees differ, not timed");
    if (!same) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!SameTrees()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"XmlOurs/ascii", "XmlLibxml2/ascii"},
                               {"XmlOurs/names", "XmlLibxml2/names"},
                               {"XmlOurs/names", "XmlOurs/ascii"}});
}
