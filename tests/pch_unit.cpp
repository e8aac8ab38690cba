// SPDX-License-Identifier: AGPL-3.0-or-later
// The one source of tovpdf_test_pch, the program that precompiles
// GoogleTest's header for every test program (tests/CMakeLists.txt). It has
// no tests of its own and is not run.
