#pragma once
// The G record the program puts at the end of the IGC files it writes: a
// tamper-evident checksum, not a signature. It is the MD5 digest of every byte of
// the file before the record followed by a constant of the program, so it shows
// that a file was changed after it was written; anyone holding the program can
// compute it, so it proves nothing about who wrote the file.
#include <cstdint>

#include "core/dstring.h"
#include "services/md5.h"

// The tag of the records this version writes and checks, and the tag of an
// older form that marks a record as the program's own but never verifies.
extern const char kEtiquetaFirmaIGC[];
extern const char kEtiquetaFirmaIGCAntigua[];
// Stands for a record of the program's own that a save must compute again.
extern const char kFirmaPendienteIGC[];

// A digest under way while one file is written.
struct TContextoFirmaIGC {
  Md5Context md5;
};

// A new context in its initial state (freed by Calcula_Registro_G).
TContextoFirmaIGC* Inicia_Firma_IGC();
// Adds bytes to the digest; the form of a file's write observer.
void Anyade_Firma_IGC(void* contexto, const void* datos, int64_t n);
// Adds the constant, finishes the digest, sets `out` to the current tag and 32
// upper-case hexadecimal digits, and frees the context.
void Calcula_Registro_G(TContextoFirmaIGC* contexto, DString& out);
// The record begins with either of the program's tags.
bool Es_Firma_Propia(const char* registro);
// The record carries the current tag and its digits (G records joined, blanks,
// tabs, line breaks and 'G' ignored past the tag) are the digest of the bytes.
bool Verifica_Registro_G(const void* datos, int64_t n, const char* registro);
