// The live-tracking server is the one the user names: no service is built in,
// so with none named in the options Send my position (260) and Follow a
// broadcast channel (258) say so and point to the options page, through the
// viewer's command dispatch, switching nothing on and asking no server.
#include <gtest/gtest.h>

#include "app/canales_broadcast.h"
#include <string>
#include <vector>

#include "services/config.h"
#include "tests/ui/visor_con_dialogos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/mensajes.h"

namespace {

std::vector<std::string>* g_mensajes = nullptr;

int Anota(uint32_t, const DString& texto, const DString&, unsigned) {
  g_mensajes->push_back(texto.Text());
  return 1;
}

class ServidorSeguimiento : public uitest::VisorConDialogos {
 protected:
  ServidorSeguimiento() {
    g_mensajes = &mensajes_;
    // The viewer's notices reach the window's message handler, as at a start.
    Instala_Ficheros_Dialogos(visor_);
    Instala_Manejador_Mensajes(Anota, 0);
  }
  ~ServidorSeguimiento() override {
    Instala_Manejador_Mensajes(nullptr, 0);
    g_mensajes = nullptr;
    TConfig& c = Config();
    c.GPRS_Web_Host.Set(web_.Text());
    c.GPRS_Sending_Host.Set(receptor_.Text());
    c.GPRS_Sending_Enabled.Set(envio_);
  }
  bool Comando(int id) { return visor_.Ejecuta_Comando(id, 0, ""); }

  const DString web_ = Config().GPRS_Web_Host.Get();
  const DString receptor_ = Config().GPRS_Sending_Host.Get();
  const bool envio_ = Config().GPRS_Sending_Enabled.Value();
  std::vector<std::string> mensajes_;
};

TEST_F(ServidorSeguimiento, WithoutANamedServerTheCommandsPointToTheOptionsPage) {
  TConfig& c = Config();
  c.GPRS_Web_Host.Set("");
  c.GPRS_Sending_Host.Set("");
  c.GPRS_Sending_Enabled.Set(false);
  const std::string aviso = "No live-tracking server is named. Give its address in Options, on the Live tracking page.";
  for (const int id : {260, 258}) {
    mensajes_.clear();
    Comando(id);
    EXPECT_EQ(mensajes_, std::vector<std::string>{aviso}) << id;
    EXPECT_FALSE(c.GPRS_Sending_Enabled.Value()) << id;
    EXPECT_FALSE(visor_.Flota.Fuente_Activa(2)) << id;
  }
  // The position receiver alone is enough for the positions.
  c.GPRS_Sending_Host.Set("tls://127.0.0.1:1");
  mensajes_.clear();
  Comando(260);
  EXPECT_TRUE(c.GPRS_Sending_Enabled.Value());
  EXPECT_TRUE(mensajes_.empty());
  // Switching off never asks.
  c.GPRS_Sending_Host.Set("");
  Comando(260);
  EXPECT_FALSE(c.GPRS_Sending_Enabled.Value());
}

}  // namespace
