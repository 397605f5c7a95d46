/*
 * Checks how the command line of a second start reaches the running program's window.
 * TEntregaInstancia turns each list of texts it receives into one message on a UiQueue, or holds
 * it, up to a limit, until Asigna_Ventana names the queue and window; the tests then drain the
 * queue and check codes, order and payloads. Argumentos_Para_Entrega is checked apart, on plain
 * lists.
 */
#include "app/instancia_unica.h"

#include <gtest/gtest.h>

#include "platform/ui_queue.h"

namespace {

using Lista = std::vector<std::string>;

// What the main window finds on its queue.
std::vector<platform::Message> Tomados(platform::UiQueue& cola) {
  std::vector<platform::Message> out;
  platform::Message m;
  while (cola.TakePosted(m)) out.push_back(std::move(m));
  return out;
}

TEST(EntregaInstancia, ReloadMenuPostsTheRebuildAndAnythingElseGoesToTheOpenerAsTexts) {
  platform::UiQueue cola;
  cola.OpenWindow(7);
  TEntregaInstancia entrega;
  entrega.Asigna_Ventana(&cola, 7);
  entrega.Recibe({"/reloadmenu"});
  entrega.Recibe({"a.gpx", "/reloadmenu"});
  entrega.Recibe({});
  const auto m = Tomados(cola);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].code, kMsgRecargaMenus);
  EXPECT_EQ(m[0].window, 7u);
  EXPECT_EQ(m[1].code, kMsgArgumentosInstancia);
  ASSERT_NE(m[1].PayloadAs<Lista>(), nullptr);
  EXPECT_EQ(*m[1].PayloadAs<Lista>(), (Lista{"a.gpx", "/reloadmenu"})) << "only the word alone reloads";
  EXPECT_EQ(m[2].code, kMsgArgumentosInstancia) << "no argument still brings the window forward";
  EXPECT_TRUE(m[2].PayloadAs<Lista>()->empty());
}

TEST(EntregaInstancia, HandOversBeforeTheWindowWaitForItWithinALimit) {
  platform::UiQueue cola;
  cola.OpenWindow(3);
  TEntregaInstancia entrega;
  entrega.Recibe({"/reloadmenu"});
  // With the reload above this makes kMaxPendientes + 6 hand-overs, six over the limit; the reload
  // and f0 must still lead the queue, so the oldest are not dropped to make room.
  for (size_t i = 0; i < TEntregaInstancia::kMaxPendientes + 5; ++i) entrega.Recibe({"f" + std::to_string(i)});
  EXPECT_EQ(entrega.Pendientes(), TEntregaInstancia::kMaxPendientes);
  EXPECT_TRUE(Tomados(cola).empty());
  // Naming the window is what posts the waiting hand-overs; no further Recibe is needed.
  entrega.Asigna_Ventana(&cola, 3);
  EXPECT_EQ(entrega.Pendientes(), 0u);
  const auto m = Tomados(cola);
  ASSERT_EQ(m.size(), TEntregaInstancia::kMaxPendientes);
  EXPECT_EQ(m[0].code, kMsgRecargaMenus);
  EXPECT_EQ(*m[1].PayloadAs<Lista>(), Lista{"f0"}) << "in the order they came";
}

// A second start in another folder names its files as the first must open them.
TEST(EntregaInstancia, RelativeNamesAreMadeAbsoluteInTheSecondStartsFolder) {
  const Lista dados = {"track.gpx", "../maps/a.imp", "/abs/b.gpx", "/reloadmenu", ""};
  // The folder is put in front as text, so "../" stays unresolved. Texts starting with "/" come
  // back unchanged, the switch as well as the path, and an empty text does not turn into the
  // folder.
  EXPECT_EQ(Argumentos_Para_Entrega(dados, "/home/u/trips/"),
            (Lista{"/home/u/trips/track.gpx", "/home/u/trips/../maps/a.imp", "/abs/b.gpx", "/reloadmenu", ""}));
  EXPECT_EQ(Argumentos_Para_Entrega(dados, ""), dados) << "an unknown folder leaves them as given";
}

}  // namespace
