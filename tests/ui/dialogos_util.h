#pragma once
// Set-up shared by the dialog tests: the shipped language file, the datum and
// projection lists, loaded once per test program.
namespace dlgtest {

void CargaEntorno();

}  // namespace dlgtest
