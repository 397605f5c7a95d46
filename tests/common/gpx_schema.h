#pragma once
// Whether a GPX file is valid against the schema of the version its root says
// (GPX 1.0 or 1.1, the schemas of tests/testdata/gpx-schema), as xmllint finds.
// Without xmllint or the schemas it fails under CI and passes elsewhere, as an
// outside reference that is missing does.
#include <gtest/gtest.h>

#include <string>

namespace testenv {

::testing::AssertionResult GpxValido(const std::string& fichero);

}  // namespace testenv
