/*
 * Chooses axis steps and fits ranges, times and labels to them. A caller takes a step from
 * Paso_Tiempo and hands the same one to Trunca_Tiempo for the first tick and to Texto_Tiempo_Eje
 * for the wording. Nothing is kept between calls.
 */
#include "ui/grafica_ejes.h"

#include <cmath>
#include <cstdio>

double Paso_Redondo(double valor) {
  if (valor < 1.0) return 1.0;
  // For 37 the power is 10 and t is 3.7, which gives a step of 50.
  const double d = std::pow(10.0, std::trunc(std::log10(valor)));
  const double t = valor / d;
  if (t < 1.001) return d;
  if (t < 2.001) return 2 * d;
  if (t < 5.001) return 5 * d;
  return 10 * d;
}

int Horas_Enteras(double segundos) {
  return static_cast<int>((segundos > 0 ? segundos + 0.5 : segundos - 0.5) / 3600.0);
}

void Paso_Tiempo(double span, double& paso, double& periodo) {
  static const struct {
    double menor, paso, periodo;
  } tabla[] = {{1, 1, 60},           {5, 5, 60},          {60, 60, 3600},       {300, 300, 3600},
               {600, 600, 3600},     {1800, 1800, 86400}, {3600, 3600, 86400},  {86400, 86400, 0},
               {2592000, 2592000, 0}};
  // The span is the time for one label, not for the whole axis. The first entry strictly above it
  // wins: 45 s gives a step of 60, and exactly 60 s gives 300.
  for (const auto& f : tabla)
    if (span < f.menor) {
      paso = f.paso;
      periodo = f.periodo;
      return;
    }
  paso = 31536000;
}

TTemps Trunca_Tiempo(const TTemps& t, double paso) {
  TTemps r = t;
  // The limits lie between the table's steps. With a step of 300, 10:37:42 becomes 10:35:00.
  if (paso > 5184000) {
    r.day = r.month = 1;
    r.hour = r.minute = 0;
    r.seconds = 0;
  } else if (paso > 172800) {
    r.day = 1;
    r.hour = r.minute = 0;
    r.seconds = 0;
  } else if (paso > 7200) {
    r.hour = r.minute = 0;
    r.seconds = 0;
  } else if (paso > 600) {
    r.minute = 0;
    r.seconds = 0;
  } else if (paso > 120) {
    r.seconds = 0;
    r.minute -= r.minute % 5;
  } else if (paso > 30) {
    r.seconds = 0;
  } else if (paso > 2) {
    r.seconds = static_cast<float>(static_cast<int>(r.seconds) / 5 * 5);
  }
  r.seconds = std::trunc(r.seconds);
  return r;
}

DString Texto_Tiempo_Eje(const TTemps& t, double paso) {
  DString s;
  if (paso > 5184000) {
    s.AppendInt(t.year);
  } else if (paso > 172800) {
    s.AppendInt(t.month);
    s.Append("-");
    s.AppendInt(t.year);
  } else if (paso > 7200) {
    t.DateText(s, '-');
  } else if (paso >= 3600) {
    s.AppendInt(t.hour);
    s.Append("h");
  } else if (paso > 30) {
    // A minute alone does not say which hour it is in (nor an hour which half).
    char hora[8];
    std::snprintf(hora, sizeof hora, "%d:%02d", t.hour % 100, t.minute % 100);
    s.Append(hora);
  } else {
    s.AppendInt(static_cast<int>(t.seconds));
    s.Append("s");
  }
  return s;
}

void Redondea_Rango(double& minimo, double& maximo, double paso) {
  // With a step of 100, 0..0 opens to 0..100 and -30..250 to -100..300, so the range never comes
  // out empty.
  maximo = (std::trunc(maximo / paso) + 1) * paso;
  if (minimo < 0) minimo -= paso;
  minimo = std::trunc(minimo / paso) * paso;
}

int Paso_Muestreo(int primero, int ultimo) {
  // Rounded up, so that no length gives more than kVerticesCurva + 1 vertices.
  const int paso = (ultimo - primero + kVerticesCurva - 1) / kVerticesCurva;
  return paso < 1 ? 1 : paso;
}
