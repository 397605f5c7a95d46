// Point attachments and extension entries read through the field registry.
#include <gtest/gtest.h>

#include <string>

#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/campo_punt_vol.h"

namespace {

class AdjuntosPuntoTest : public testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
};

TEST_F(AdjuntosPuntoTest, AttachmentsAreReadWrittenCopiedAndRemoved) {
  TVolGPS t(nullptr);
  TPuntVol p;
  p.posicion.lat = 41;
  p.posicion.lon = 2;
  EXPECT_FALSE(p.Lee_Adjunto("A /x/seg.jpg,0", &t, true));  // no segment record
  EXPECT_FALSE(p.Lee_Adjunto("W nothing", &t, false));
  EXPECT_EQ(p.Adjuntos(), nullptr);  // the list made for a bad line is dropped
  ASSERT_TRUE(p.Lee_Adjunto("a /x/photo.jpg,0", &t, false));
  ASSERT_NE(p.Adjuntos(), nullptr);
  EXPECT_EQ(p.Adjuntos()->Count(), 1);
  EXPECT_TRUE(p.Tiene_Adjuntos());
  p.Crea_Tramo();
  ASSERT_TRUE(p.Lee_Adjunto("A /x/seg.wav,0", &t, true));
  // The point line carries the segment line, its "A " lines, then the "a " lines.
  DString s;
  p.Escribe_Texto(s, 1);
  const std::string linea = s.Text();
  const size_t t_pos = linea.find("\r\nt "), a_seg = linea.find("\r\nA /x/seg.wav,0\r\n"),
               a_pto = linea.find("\r\na /x/photo.jpg,0\r\n");
  ASSERT_NE(t_pos, std::string::npos) << linea;
  ASSERT_NE(a_seg, std::string::npos) << linea;
  ASSERT_NE(a_pto, std::string::npos) << linea;
  EXPECT_LT(t_pos, a_seg);
  EXPECT_LT(a_seg, a_pto);
  // A copy has its own copies of the attachments.
  TPuntVol c(p);
  ASSERT_NE(c.Adjuntos(), nullptr);
  EXPECT_NE(c.Adjuntos(), p.Adjuntos());
  EXPECT_EQ(c.Adjuntos()->Count(), 1);
  TValCampo v;
  EXPECT_TRUE(c.Retorna_Val_Campo(97, v));
  EXPECT_FALSE(v.texto.IsEmpty());
  // The picture attachment of the point: set, replaced, removed with its list.
  TPuntVol q;
  q.Pon_Imagen("/x/a.bmp", "first", &t);
  q.Pon_Imagen("/x/b.bmp", "second", &t);
  ASSERT_NE(q.Adjuntos(), nullptr);
  ASSERT_EQ(q.Adjuntos()->Count(), 1);
  EXPECT_STREQ(q.Adjuntos()->At(0)->Ruta().Text(), "/x/b.bmp");
  EXPECT_STREQ(q.Adjuntos()->At(0)->descripcion.Text(), "second");
  q.Pon_Imagen("", "", &t);
  EXPECT_EQ(q.Adjuntos(), nullptr);
  q.Pon_Simbolo("flags", "red", "", &t);
  ASSERT_NE(q.Adjuntos(), nullptr);
  const std::string ruta = q.Adjuntos()->At(0)->Ruta().Text();
  EXPECT_NE(ruta.find("symbols/flags/red.bmp"), std::string::npos) << ruta;
}

TEST_F(AdjuntosPuntoTest, ExtensionEntriesThroughTheRegistry) {
  TCampoPuntVol e;
  ASSERT_TRUE(e.Lee_Entrada_I("3638GSP"));
  EXPECT_EQ(e.campo, Tipo_Sensor_Por_Codigo("GSP"));
  DString s;
  e.Texto_Entrada_I(s, "");
  EXPECT_STREQ(s.Text(), "3638GSP");
  TCampoPuntVol x;
  ASSERT_TRUE(x.Lee_Entrada_I("3941ZZZ"));
  EXPECT_EQ(x.campo, -1);
  x.Texto_Entrada_I(s, "ZZZ");
  EXPECT_STREQ(s.Text(), "3941ZZZ");
  EXPECT_EQ(x.Lee_Valor_B(DString("B1101355206343N00006198WA0058700558000123")), 0.0);
  EXPECT_FALSE(x.Lee_Entrada_I("3638"));
  // A vertical speed through its registered kind: written and read back.
  TCampoPuntVol var;
  ASSERT_TRUE(var.Lee_Entrada_I("3639VAR"));
  ASSERT_EQ(var.campo, 10);
  DString b("B1101355206343N00006198WA0058700558");
  var.Escribe_Valor_B(-1.25, b);
  EXPECT_STREQ(b.Text() + 35, "-012");
  EXPECT_NEAR(var.Lee_Valor_B(b), -1.2, 1e-12);
}

TEST_F(AdjuntosPuntoTest, AppendedPointsFollowTheStoredProjection) {
  TVolGPS t(nullptr);
  t.firma = "GABC";
  TProyeccion utm;
  utm.Pon_TM(3.0);
  t.Anyade_Punto(tracktest::Punto(2.0, 41.0, 0, 0), false);
  t.Proyecta_Puntos(&utm);
  EXPECT_FALSE(t.proyeccion.Vacia());
  EXPECT_TRUE(t.firma.IsEmpty());  // an appended point drops the security record
  t.Anyade_Punto(tracktest::Punto(2.001, 41.0, 0, 1), false);
  vector3D esperado;
  ASSERT_TRUE(utm.Proyecta(t.puntos[1].posicion, esperado, -1));
  EXPECT_NEAR(t.puntos[1].proyectado.x, esperado.x, 1e-6);
  EXPECT_NEAR(t.puntos[1].proyectado.x - t.puntos[0].proyectado.x, 84.0, 1.0);
  // Recalculating forgets the projection (the next drawing projects again).
  t.Anyade_Punto(tracktest::Punto(2.002, 41.0, 0, 2), true);
  EXPECT_TRUE(t.proyeccion.Vacia());
  EXPECT_EQ(t.Num_Puntos(), 3);
}

}  // namespace
