// The XML tree: reading (tokens, entities, encodings, errors), writing, and the
// real GPX and KML files of tests/testdata against xmllint's view of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "services/fichero.h"
#include "services/monitor.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"

namespace {

using elemtest::Temporal;

// Reads a document from memory; gives the error text or "" on success.
std::string Read(const std::string& doc, TItemXML& root) {
  DString error;
  TLectorXML reader;
  return reader.Lee_Memoria(doc.data(), doc.size(), root, error) ? "" : error.Text();
}

// The same pulled in pieces of `piece` bytes, as a file or a zip member is read.
std::string ReadInPieces(const std::string& doc, size_t piece, TItemXML& root) {
  size_t at = 0;
  const TLectorXML::Origen pull = [&](char* buf, size_t n) -> long long {
    const size_t k = std::min({n, piece, doc.size() - at});
    std::memcpy(buf, doc.data() + at, k);
    at += k;
    return static_cast<long long>(k);
  };
  DString error;
  TLectorXML reader;
  return reader.Lee_Origen(pull, root, error) ? "" : error.Text();
}

// The tree as one line: name[attr=value ...]{text}(children).
std::string Dump(const TItemXML& n) {
  std::string s = n.nombre.Text();
  if (n.Es_Atributo()) return s + "=" + n.texto.Text();
  if (!n.texto.IsEmpty()) s += std::string("{") + n.texto.Text() + "}";
  if (n.Num_Hijos() > 0) {
    s += "(";
    for (int i = 0; i < n.Num_Hijos(); ++i) s += (i ? " " : "") + Dump(n.Hijo(i));
    s += ")";
  }
  return s;
}

int CountElements(const TItemXML& n) {
  int count = 1;
  for (int i = 0; i < n.Num_Hijos(); ++i)
    if (!n.Hijo(i).Es_Atributo() && n.Hijo(i).comentario == 0) count += CountElements(n.Hijo(i));
  return count;
}

struct ReadCase {
  const char* what;
  std::string doc;
  std::string tree;  // expected Dump, or "" when an error is expected
  std::string error;
};

TEST(LectorXML, ReadsTheSubsetTheFilesUse) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::vector<ReadCase> cases = {
      {"declaration, attribute, entity", decl + "<a b=\"1\">x &amp; y</a>", "a{x & y}(b=1)", ""},
      {"only the last piece of text stays", decl + "<a>text<![CDATA[more]]></a>", "a{more}", ""},
      // The run before the end tag is the file's layout, as the one after the start tag.
      {"white space runs become one blank", decl + "<a>  several   words  </a>", "a{several words}", ""},
      {"a text laid out over lines", decl + "<a>\n  several\n  words\n</a>", "a{several words}", ""},
      {"a blank written as a reference stays", decl + "<a>word&#32;</a>", "a{word }", ""},
      {"attribute values are decoded like text", decl + "<a h=\"x&amp;y &lt;&#233;\"/>",
       "a(h=x&y <\xC3\xA9)", ""},
      {"attribute white space: one blank each", "<a h=\"1\t\n2\"/>", "a(h=1  2)", ""},
      {"single quotes and blanks around '='", "<a h = 'v\"w' k=\"2\"/>", "a(h=v\"w k=2)", ""},
      {"numeric references: any character in UTF-8", "<a>&#233;&#x20AC;&#x4E2D;&#x1F600;&#128512;&#10;</a>",
       "a{\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n}", ""},
      {"references to what no text holds: '?'", "<a>&#0;&#xD800;&#xFFFE;&#x110000;&#xZ;</a>", "a{?????}", ""},
      // XML forbids it, yet another program wrote it: it is the user's text.
      {"a reference to a control character gives it", "<a>A&#x1C;B&#1;</a>", "a{A\x1C" "B\x01}", ""},
      {"UTF-8 kept as it is", "<a n=\"\xCE\xB1\">\xC3\xA9\xE2\x82\xAC \xE4\xB8\xAD\xF0\x9F\x98\x80</a>",
       "a{\xC3\xA9\xE2\x82\xAC \xE4\xB8\xAD\xF0\x9F\x98\x80}(n=\xCE\xB1)", ""},
      {"UTF-8 names of elements and attributes", "<\xD0\xB0 \xCE\xB2=\"1\"><c/></\xD0\xB0>",
       "\xD0\xB0(\xCE\xB2=1 c)", ""},
      {"a byte that is not UTF-8 reads as its 1252 character", "<a x=\"\xE9\">Caf\xE9 \x80</a>",
       "a{Caf\xC3\xA9 \xE2\x82\xAC}(x=\xC3\xA9)", ""},
      {"the same in CDATA", "<a><![CDATA[\xFF]]></a>", "a{\xC3\xBF}", ""},
      {"a sequence cut short", "<a>\xE2\x82</a>", "a{\xC3\xA2\xE2\x80\x9A}", ""},
      {"declared ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><a x='\xE9'>\xE9\x80</a>",
       "a{\xC3\xA9\xC2\x80}(x=\xC3\xA9)", ""},
      {"declared windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80\x9C</a>",
       "a{\xE2\x82\xAC\xC5\x93}", ""},
      {"declared windows-1251: text, names, CDATA, references",
       "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\" standalone=\"yes\"?>\n"
       "<\xE0 \xE1=\"\xC6\"><![CDATA[\xB8]]></\xE0><!-- \xFF -->",
       "\xD0\xB0{\xD1\x91}(\xD0\xB1=\xD0\x96)", ""},
      {"declared KOI8-R, a reference beside it", "<?xml version='1.0' encoding='koi8-r'?><a>\xF6&#x3B1;</a>",
       "a{\xD0\x96\xCE\xB1}", ""},
      {"declared UTF-8 in lower case", "<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>", "a{\xC3\xA9}", ""},
      {"the byte order mark outranks a declaration",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='ISO-8859-1'?><a>\xC3\xA9</a>", "a{\xC3\xA9}", ""},
      {"only the first instruction declares", "<?xml-stylesheet href='x'?><?xml version='1.0' encoding='cp1251'?><a>\xC3\xA9</a>",
       "a{\xC3\xA9}", ""},
      {"a multi-byte legacy encoding", "<?xml version='1.0' encoding='Shift_JIS'?><a/>", "",
       std::string(TLectorXML::kCodificacion) + ": Shift_JIS"},
      {"an unknown encoding", "<?xml version='1.0' encoding='x-no-such'?><a/>", "",
       std::string(TLectorXML::kCodificacion) + ": x-no-such"},
      {"a bare ampersand stays", "<a>A & B</a>", "a{A & B}", ""},
      {"unknown entity: a blank", "<a>x&nbsp;y</a>", "a{x y}", ""},
      {"one line without declaration", "<a/>", "a", ""},
      // Comments are kept where they stood (one before the document element
      // last among its children), to be written back.
      {"comment, DOCTYPE with subset, instruction",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > b -->\n<!DOCTYPE gpx [ <!ENTITY e \"]>\"> ]>\n"
       "<?style x?><a><!-- c --><b>1</b><?pi?></a>",
       "a(!--{ c } b{1} !--{ a > b })", ""},
      {"attributes first, then elements in order", "<a x=\"1\"><c/><b>2</b><c>3</c></a>",
       "a(x=1 c b{2} c{3})", ""},
      {"CDATA is kept as written", "<a><![CDATA[ x &amp; <y> ]]></a>", "a{ x &amp; <y> }", ""},
      {"what follows the document is not read", "<a/><b>", "a", ""},
      {"end tag of another element", decl + "<a></b>", "", "Err4"},
      {"unquoted value", decl + "<a x=1/>", "", "Err8"},
      {"attribute without '='", decl + "<a x/>", "", "Err7"},
      {"end tag where a start tag is expected", "</a>", "", "Err1"},
      {"quote where a tag name is expected", "<\"a\"/>", "", "Err1"},
      {"'/' not followed by '>'", "<a/b>", "", "Err2"},
      {"end tag name not followed by '>'", "<a></a b>", "", "Err5"},
      {"text before the document element", "text<a/>", "", "Err6"},
      {"unclosed element", "<a><b></b>", "", "EOF"},
      {"unclosed comment", "<!-- <a/>", "", "EOF"},
      {"unterminated attribute value", "<a x=\"1/>", "", "EOF"},
      {"empty input", "", "", "EOF"},
      // XML holds no NUL: the input ends there, and a document cut by it says so.
      {"a NUL inside the text", std::string("<a>x\0y</a>", 10), "", std::string(TLectorXML::kNulo) + " 4"},
      {"a NUL inside a tag", std::string("<a\0/>", 5), "", std::string(TLectorXML::kNulo) + " 2"},
      {"a NUL first", std::string("\0<a/>", 5), "", std::string(TLectorXML::kNulo) + " 0"},
      {"a NUL after the document", std::string("<a>1</a>\0", 9), "a{1}", ""},
      {"an error before a NUL keeps its own text", std::string("<a></b>\0", 8), "", "Err4"},
  };
  for (const ReadCase& c : cases) {
    TItemXML root;
    const std::string error = Read(c.doc, root);
    EXPECT_EQ(error, c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(Dump(root), c.tree) << c.what;
    }
    // Read block by block, every token may be cut between two blocks.
    for (size_t piece : {1, 2, 5}) {
      TItemXML pieces;
      EXPECT_EQ(ReadInPieces(c.doc, piece, pieces), c.error) << c.what << " in pieces of " << piece;
      if (c.error.empty()) {
        EXPECT_EQ(Dump(pieces), c.tree) << c.what << " in pieces of " << piece;
      }
    }
  }
}

// A source that fails is a read error, never a document cut short; a tree too
// large for memory is an error text, never the end of the program.
TEST(LectorXML, FailingSourceAndNoMemory) {
  int calls = 0;
  const TLectorXML::Origen broken = [&](char* buf, size_t) -> long long {
    if (calls++ > 0) return -1;
    std::memcpy(buf, "<a><b>1", 7);
    return 7;
  };
  TItemXML root;
  DString error;
  TLectorXML reader;
  EXPECT_FALSE(reader.Lee_Origen(broken, root, error));
  EXPECT_STREQ(error.Text(), "Read error");

  const TLectorXML::Origen greedy = [&](char*, size_t) -> long long { throw std::bad_alloc(); };
  root.Anyade_Elemento("old");
  EXPECT_FALSE(reader.Lee_Origen(greedy, root, error));
  EXPECT_STREQ(error.Text(), TLectorXML::kSinMemoria);
  EXPECT_EQ(root.Num_Hijos(), 0);
}

TEST(LectorXML, NestingDepthIsLimited) {
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<e>";
    for (int i = 0; i < depth; ++i) s += "</e>";
    return s;
  };
  TItemXML root;
  EXPECT_EQ(Read(nested(TLectorXML::kMaxDepth), root), "");
  EXPECT_EQ(CountElements(root), TLectorXML::kMaxDepth);
  EXPECT_EQ(Read(nested(100000), root), TLectorXML::kTooDeep);
}

TEST(LectorXML, ANodeThatFailsIsNotAttached) {
  TItemXML root;
  EXPECT_EQ(Read("<a><b>1</b><c><d/></a>", root), "Err4");
  EXPECT_EQ(Dump(root), "a(b{1})");
}

TEST(LectorXML, WritesTheHouseLayout) {
  TItemXML wpt("wpt");
  wpt.Anyade_Valor("lat", "41.5", true);
  wpt.Anyade_Valor("lon", "2.25", true);
  wpt.Anyade_Valor("name", "A<B", false);
  std::string out;
  TLectorXML::Escribe_Documento(wpt, out);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n"
            "<wpt lat=\"41.5\" lon=\"2.25\">\r\n"
            "  <name>A&lt;B</name>\r\n"
            "</wpt>\r\n");

  TItemXML leaf("p");
  leaf.Anyade_Valor("k", "v", true);
  out.clear();
  TLectorXML::Escribe_Documento(leaf, out);
  EXPECT_NE(out.find("<p k=\"v\"/>\r\n"), std::string::npos);
  leaf.texto = "t";
  out.clear();
  TLectorXML::Escribe_Documento(leaf, out);
  EXPECT_NE(out.find("<p k=\"v\">t</p>\r\n"), std::string::npos);
  TItemXML empty("q");
  out.clear();
  TLectorXML::Escribe_Documento(empty, out);
  EXPECT_NE(out.find("<q></q>\r\n"), std::string::npos);
  // A child element added empty stays an element (an empty track segment).
  TItemXML trk("trk");
  trk.Anyade_Elemento("trkseg");
  out.clear();
  TLectorXML::Escribe_Documento(trk, out);
  EXPECT_NE(out.find("<trk>\r\n  <trkseg></trkseg>\r\n</trk>\r\n"), std::string::npos) << out;
}

// Texts with every escaped character, letters of several scripts, an emoji, line
// breaks: written, accepted by xmllint, read back equal (the read adds no layer of
// escaping). Texts that are not valid UTF-8 or hold what XML cannot are written as
// the rule says and read back so.
TEST(LectorXML, WriteAndReadBackKeepEveryText) {
  struct Text {
    DString written;
    DString read;
  };
  const Text texts[] = {
      {"plain", "plain"},
      {"a&b \"q\" 'p' <t>", "a&b \"q\" 'p' <t>"},
      {"Cami\xC3\xB3n \xE2\x82\xAC \xC3\xA9t\xC3\xA9", "Cami\xC3\xB3n \xE2\x82\xAC \xC3\xA9t\xC3\xA9"},
      {"\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
       "\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x8F\x94",
       "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9 \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
       "\xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x8F\x94"},
      {"one\r\ntwo", "one\r\ntwo"},
      {"&amp; stays &amp;", "&amp; stays &amp;"},
      {"tab\there", "tab\there"},
      // Not UTF-8: each stray byte is its Windows-1252 character.
      {"Caf\xE9 \x80 \xE2\x82", "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xA2\xE2\x80\x9A"},
      // What XML 1.0 cannot hold becomes '?'.
      {"not \xEF\xBF\xBE", "not ?"},
  };
  const int n = static_cast<int>(std::size(texts));
  TItemXML root("gpx");
  for (const Text& t : texts) {
    TItemXML* e = root.Anyade_Elemento("wpt");
    e->Anyade_Valor("href", t.written, true);
    e->Anyade_Valor("cmt", t.written, false);
  }
  const std::string path = Temporal("round.xml");
  std::string doc;
  TLectorXML::Escribe_Documento(root, doc);
  ASSERT_TRUE(std::ofstream(path, std::ios::binary) << doc);
  DString error;
  TLectorXML writer;
  if (!elemtest::HayHerramienta("xmllint") && testenv::UnderCi()) ADD_FAILURE() << "xmllint not installed";
  if (elemtest::HayHerramienta("xmllint")) {
    int status = -1;
    const std::string lint = elemtest::Ejecuta("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;
  }
  TItemXML back;
  ASSERT_TRUE(writer.Lee_Fichero(path.c_str(), back, error)) << error.Text();
  ASSERT_EQ(back.Num_Hijos(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_STREQ(back.Hijo(i).Busca_Hijo("href")->texto.Text(), texts[i].read.Text()) << i;
    // Element text: line breaks written as references come back; the rest equal.
    EXPECT_STREQ(back.Hijo(i).Busca_Hijo("cmt")->texto.Text(), texts[i].read.Text()) << i;
  }
  // A second write of what was read gives the same bytes.
  std::string again;
  TLectorXML::Escribe_Documento(back, again);
  EXPECT_EQ(elemtest::LeeBytes(path), again);
}

// A control character, which XML 1.0 forbids even as a reference, read from
// another program's "A&#x1C;B" is kept and written back as that reference, in
// an element's text and in an attribute; a second write gives the same bytes.
TEST(LectorXML, AControlCharacterGoesBackAsTheReferenceItCameAs) {
  const std::string path = Temporal("control.xml");
  elemtest::EscribeBytes(path, "<?xml version=\"1.0\"?>\r\n<a h=\"A&#x1C;B\">\r\n  <b>A&#x1C;B&#x1F;</b>\r\n</a>\r\n");
  TItemXML root;
  DString error;
  TLectorXML lector;
  ASSERT_TRUE(lector.Lee_Fichero(path.c_str(), root, error)) << error.Text();
  EXPECT_STREQ(root.Busca_Hijo("h")->texto.Text(), "A\x1C" "B");
  EXPECT_STREQ(root.Busca_Hijo("b")->texto.Text(), "A\x1C" "B\x1F");
  std::string texto;
  TLectorXML::Escribe_Documento(root, texto);
  EXPECT_NE(texto.find("<a h=\"A&#x1C;B\">"), std::string::npos) << texto;
  EXPECT_NE(texto.find("<b>A&#x1C;B&#x1F;</b>"), std::string::npos) << texto;
}

TEST(LectorXML, ReadsOneElementFromAnOpenFile) {
  const std::string path = Temporal("section.txt");
  elemtest::EscribeBytes(path, "  <map n=\"1\"><x>5</x></map>REST");
  TFicheroQJX file;
  ASSERT_TRUE(file.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kText));
  TItemXML node;
  DString error;
  TLectorXML reader;
  ASSERT_TRUE(reader.Lee_Elemento(file, node, error)) << error.Text();
  EXPECT_EQ(Dump(node), "map(n=1 x{5})");
  DString rest;
  file.ReadAll(rest);
  EXPECT_STREQ(rest.Text(), "REST");
}

TEST(LectorXML, FileErrorsAndCancel) {
  elemtest::CargaEntorno();
  TItemXML root;
  DString error;
  TLectorXML reader;
  const DString missing = (testenv::ScratchDir() + "missing.gpx").c_str();
  EXPECT_FALSE(reader.Lee_Fichero(missing, root, error));
  EXPECT_GE(error.FindText(missing.Text()), 0);

  // A cancelled parent reaches the reader through its child range.
  const std::string path = Temporal("big.xml");
  std::string doc = "<a>";
  for (int i = 0; i < 2000; ++i) doc += "<b/>";
  elemtest::EscribeBytes(path, doc + "</a>");
  TMonitorProc parent;
  TMonitorProcHijo monitor(&parent, 1);
  parent.Cancel();
  EXPECT_FALSE(reader.Lee_Fichero(path.c_str(), root, error, &monitor));
  EXPECT_STREQ(error.Text(), "Canceled!");
}

// Every GPX and KML file of tests/testdata reads, with as many elements
// as xmllint counts in it.
TEST(LectorXML, RealFilesAgreeWithXmllint) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("xmllint");
  int files = 0;
  for (const std::string& path : elemtest::FicherosCompartidos({".gpx", ".kml"})) {
    TItemXML root;
    DString error;
    TLectorXML reader;
    ASSERT_TRUE(reader.Lee_Fichero(path.c_str(), root, error)) << path << ": " << error.Text();
    const std::string count =
        elemtest::Ejecuta("xmllint --xpath 'count(//*)' '" + path + "' 2>/dev/null");
    EXPECT_EQ(CountElements(root), std::stoi(count)) << path;
    ++files;
  }
  EXPECT_GT(files, 30);
}

// Random damage to a real document never crashes the reader: it answers true or
// false with a text.
TEST(LectorXML, DamagedInputFailsCleanly) {
  REQUIRE_SHARED_TESTDATA();
  const std::string doc = elemtest::LeeBytes(testenv::SharedTestdata() + "gpsbabel/basecamp.gpx");
  ASSERT_FALSE(doc.empty());
  std::mt19937 rng(17);
  const char alphabet[] = "<>/=\"'&;!?[]-# a\xC3\xE2\x80";
  for (int round = 0; round < 300; ++round) {
    std::string bad = doc.substr(0, rng() % doc.size());
    for (int k = 0; k < 8; ++k) bad[rng() % bad.size()] = alphabet[rng() % (sizeof alphabet - 1)];
    TItemXML root;
    DString error;
    TLectorXML reader;
    if (!reader.Lee_Memoria(bad.data(), bad.size(), root, error)) {
      EXPECT_FALSE(error.IsEmpty());
    }
  }
}

}  // namespace
