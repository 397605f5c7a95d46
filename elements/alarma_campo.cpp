/*
 * Tests a value against two switchable limits and carries the alarm to and from its settings text.
 * Lee_Alarma fetches the text and leaves the parsing to Lee_Texto; Guarda_Alarma stores what Texto
 * builds. Texto and Lee_Texto must keep the same field order, or saved records would be misread.
 */
#include "elements/alarma_campo.h"

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "services/config_vars.h"

namespace {

void Anyade_Limite(DString& out, bool activo, double limite) {
  out.AppendChar(',');
  out.AppendChar(activo ? '1' : '0');
  out.AppendChar(',');
  out.SetPrecision(8);
  out.AppendDouble(limite);
}

DString Clave(int campo) {
  DString clave;
  clave.AppendInt(campo);
  return clave;
}

}  // namespace

TAlarmaCampo::TAlarmaCampo(const char* s) : seccion(s) {}

bool TAlarmaCampo::Fuera_De_Limites(double valor) const {
  // A value equal to a limit is still inside.
  return (superior_activo && valor > limite_superior) || (inferior_activo && valor < limite_inferior);
}

void TAlarmaCampo::Lee_Alarma(int id) {
  // Set before the lookup, so an alarm with no record yet is later saved under this id.
  campo = id;
  DString texto;
  if (RegistryReadValue(nullptr, texto, seccion.Text(), Clave(id).Text())) Lee_Texto(texto.Text());
}

void TAlarmaCampo::Lee_Texto(const char* texto) {
  Vector<DString> f;
  // The sound file is the last field and keeps any comma in its name.
  SplitFields(texto, ",", f, 7, true);
  if (f.Count() < 5) return;
  superior_activo = f.At(1)->ToInt() != 0;
  limite_superior = f.At(2)->ToDouble();
  inferior_activo = f.At(3)->ToInt() != 0;
  limite_inferior = f.At(4)->ToDouble();
  if (f.Count() >= 7) {
    sonido_activo = f.At(5)->ToInt() != 0;
    sonido = *f.At(6);
  } else {
    // A text with five or six fields switches the sound off but keeps the file name already held.
    sonido_activo = false;
  }
}

DString TAlarmaCampo::Texto() const {
  DString out("1");
  Anyade_Limite(out, superior_activo, limite_superior);
  Anyade_Limite(out, inferior_activo, limite_inferior);
  out.Append(sonido_activo ? ",1," : ",0,");
  out.Append(sonido);
  return out;
}

void TAlarmaCampo::Guarda_Alarma() const {
  RegistryWriteValue(nullptr, seccion.Text(), Clave(campo).Text(), Texto().Text());
}

void TAlarmaCampo::Limita(double& bajo, double& alto) const {
  if (superior_activo && alto > limite_superior) alto = limite_superior;
  if (inferior_activo && bajo < limite_inferior) bajo = limite_inferior;
}

// Only the switches go off; the limit values and the sound stay.
void TAlarmaCampo::Quita_Limites() {
  superior_activo = false;
  inferior_activo = false;
}
