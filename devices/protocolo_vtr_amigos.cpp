// The friends requests of the live-tracking client: a login that gives the
// user's identifier, contacts added and removed by e-mail, and the contact
// list read from a status answer. They use a connection of their own.
#include <cstdlib>
#include <map>

#include "devices/datos_gps_actual.h"
#include "devices/protocolo_vtr.h"
#include "services/config.h"
#include "services/http.h"
#include "services/registra.h"
#include "services/url.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

std::string Hex(const char* s) {
  return DString(s).HexCopy().Text();
}

}  // namespace

// A request of the friends service, on a connection of its own.
bool TProtocolo_VTR::Pide_Amigos(const std::string& url, std::string& answer, DString& error) {
  // Only the connection is separate, and it ends with this call; Pide still applies the object's
  // authorities, time-outs, size limit and cancel flag.
  HttpConnection con;
  return Pide(url, answer, error, &con);
}

std::string TProtocolo_VTR::Url_Amigos(const std::string& path, const Params& params) const {
  DString host = Config().GPRS_Friends_Host.Get();
  if (host.IsEmpty()) host = Config().GPRS_Web_Host.Get();
  TUrlServicio url(host.Text(), path.c_str());
  for (const auto& [k, v] : params) url.Param(k.c_str(), v.c_str());
  return url.Text().Text();
}

// The answer is read twice: first to collect the identifiers to hide, then to act on the items. An
// ERROR item that comes before the identifier is thus logged with the identifier already masked.
bool TProtocolo_VTR::Login_Amigos(DString& error, uint32_t& identificador) {
  TConfig& c = Config();
  const std::string cuenta = c.GPRS_Account_Login.Get().Text();
  const std::string url = Url_Amigos("regedit/friends_login.php", {{"login", cuenta},
                                                                  {"username", Hex(c.Nom_Usuario.Get().Text())},
                                                                  {"email", c.GPRS_Sending_Email.Get().Text()}});
  std::string answer;
  if (!Pide_Amigos(url, answer, error)) return false;
  // Set only after the transfer, so a failed request leaves the caller's value untouched.
  identificador = 0;
  std::vector<std::string> ocultos = {cuenta};
  for (const std::string& item : Divide_Items(answer, true)) {
    std::string k, v;
    if (!Clave_Valor(item, k, v)) continue;
    // A value that reads as 0, such as "0" or plain words, is not hidden: it is no identifier, and
    // masking "0" throughout would garble the log.
    if (k == "imei" && std::strtoll(v.c_str(), nullptr, 10) != 0) ocultos.push_back(v);
  }
  auto registra = [&](const std::string& texto) { ProgramLog().Write(Sin_Secretos(texto, ocultos).c_str(), true); };
  for (const std::string& item : Divide_Items(answer, true)) {
    std::string k, v;
    if (!Clave_Valor(item, k, v)) continue;
    if (k == "ERROR") {
      error = Sin_Secretos(v, ocultos).c_str();
      registra("friends_login: " + url + " rx=" + answer);
      return false;
    }
    if (k == "imei") {
      const long long n = std::strtoll(v.c_str(), nullptr, 10);
      // Accepts 1 to 4294967295. Without the range test, 4294967297 would wrap to 1 and pass for a
      // real identifier.
      identificador = n > 0 && n <= 0xFFFFFFFFLL ? static_cast<uint32_t>(n) : 0;
      if (identificador == 0) {
        error = v.empty() ? "Error: the server gave no IMEI" : Sin_Secretos(v, ocultos).c_str();
        // Anota_Error masks only the session id, the login and the e-mail, so the account and the
        // identifier are hidden here first.
        Anota_Error(1002, Sin_Secretos(url, ocultos), Sin_Secretos(answer, ocultos), error);
        return false;
      }
    }
  }
  if (identificador == 0) {
    error = "Error: the server gave no IMEI";
    Anota_Error(1002, Sin_Secretos(url, ocultos), Sin_Secretos(answer, ocultos), error);
    return false;
  }
  // From here on this is the login value that Parametros_Login sends and the "myimei" of the
  // contact requests, so those need this login to have succeeded once.
  c.GPRS_User_Name.Set(std::to_string(identificador).c_str());
  registra("Logged in to send: " + answer);
  return true;
}

bool TProtocolo_VTR::Amigos_Contacto(const char* path, const char* email, DString& error) {
  TConfig& c = Config();
  const std::string contacto = email != nullptr ? email : "";
  const std::string url = Url_Amigos(path, {{"myimei", c.GPRS_User_Name.Get().Text()},
                                            {"myemail", c.GPRS_Sending_Email.Get().Text()},
                                            {"contactemail", contacto}});
  std::string answer;
  if (!Pide_Amigos(url, answer, error)) return false;
  const std::vector<std::string> ocultos = {contacto};
  // Logged before the items are read, so the exchange is on record whether it is accepted or
  // refused.
  ProgramLog().Write(Sin_Secretos(std::string(path) + ": " + url + " rx=" + answer, ocultos).c_str(), true);
  bool contacto_id = false;
  for (const std::string& item : Divide_Items(answer, true)) {
    std::string k, v;
    if (!Clave_Valor(item, k, v)) continue;
    // An ERROR item decides at once, even if "contactimei" came before it; that is why success is
    // settled only after the loop.
    if (k == "ERROR") {
      error = Sin_Secretos(v, ocultos).c_str();
      return false;
    }
    if (k == "contactimei") contacto_id = true;
  }
  if (contacto_id) {
    // Success leaves a text in `error` too, so callers must go by the return value and not by
    // whether the text is empty.
    error = "Comanda no implementada!!!!!";
    return true;
  }
  error = ("Error in rx: " + Sin_Secretos(answer, ocultos)).c_str();
  return false;
}

bool TProtocolo_VTR::Anyade_Amigo(const char* email, DString& error) {
  return Amigos_Contacto("regedit/friends_add.php", email, error);
}

bool TProtocolo_VTR::Borra_Amigo(const char* email, DString& error) {
  return Amigos_Contacto("regedit/friends_delete.php", email, error);
}

bool TProtocolo_VTR::Lista_Contactos(std::vector<DString>& lista, DString& error) {
  if (!Hace_Login(error)) return false;
  // A flag that stays 0, so the pause lasts its full second.
  TCancelacion nunca{0};
  Pausa_Cancelable(1000, nunca);
  LoteDatosGPSActual lote;
  const bool ok = Pide_Estado(lote, error, true);
  // Dropped before the result is tested, so the session ends on failure as well, and a later
  // ConectaP finds no id and logs in anew.
  sid_.clear();
  if (!ok) return false;
  // name -> (value 907, value 904), in the order the names came.
  std::vector<std::string> orden;
  // The map sorts by name, so `orden` keeps the order of arrival: B, A, B gives B, A.
  std::map<std::string, std::pair<DString, DString>> contactos;
  for (int i = 0; i < lote.Count(); ++i) {
    const TDatosGPSActual& r = lote.At(i);
    if (r.mobile_name.IsEmpty()) continue;
    const std::string nombre = r.mobile_name.Text();
    // Must come before the operator[] below, which creates the entry and would make each name look
    // known.
    if (contactos.find(nombre) == contactos.end()) orden.push_back(nombre);
    auto& contacto = contactos[nombre];
    int codigo;
    DString valor;
    // The name is registered by now, so a mobile without a readable value still gets its place in
    // the list.
    if (!Lee_Valor_PRMLP(r.field_text.Text(), codigo, valor)) continue;
    if (codigo == 907) contacto.first = valor;
    if (codigo == 904) contacto.second = valor;
  }
  // Appends without clearing `lista`. A mobile with no value 907 adds an empty text, so there is
  // one entry per name; if 907 came twice, the later value stands.
  for (const std::string& n : orden) lista.push_back(contactos[n].first);
  return true;
}
