// The LISP table holds the system's forty-five functions, each at its code.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include "entry/lisp_function.h"

// Checks that the table lists its names in exactly this order, because a function's index in
// MAIN_LispFunctions is the code it is called by. A name inserted, dropped or moved shifts every
// later code, and each code that then differs is reported.
TEST(LispTableOrder, EveryFunctionAtItsCode) {
  // The expected name for each code, from code 0 (volume_facetten) to code 44 (elevation_map). For
  // example, ETRS89_BD72 is code 17. Names are compared exactly, case and the "c:" prefix
  // included.
  const wchar_t* const order[] = {L"volume_facetten",
                                  L"oppervlakte_facetten",
                                  L"hoogtelijnen",
                                  L"vol_model_model",
                                  L"vol_vlak_model",
                                  L"dtm_square",
                                  L"opp_model",
                                  L"opp_vlak",
                                  L"get_sarvik_s",
                                  L"set_sarvik_s",
                                  L"mpt_3d",
                                  L"m_punt",
                                  L"projecteer_punten",
                                  L"select_ss_dw",
                                  L"del_ss_dw",
                                  L"clip_facetten",
                                  L"hernummer_dw_profiel",
                                  L"ETRS89_BD72",
                                  L"ChElevPoint",
                                  L"ChElevStation",
                                  L"ChElevAbsolut",
                                  L"intersect_vector_surface",
                                  L"SDS_GRDRAW_pl_sides",
                                  L"c:slice_surface",
                                  L"c:slice_surface_multiple",
                                  L"Sarvik_GRB_pseudo",
                                  L"Sarvik_GRB_zelfkruisend",
                                  L"Sarvik_GRB_duplicate",
                                  L"Sarvik_GRB_gap",
                                  L"Sarvik_GRB_kruisend",
                                  L"PuntInPolygon",
                                  L"PuntOnPolygon",
                                  L"adsfunc",
                                  L"reg_dtm",
                                  L"reg_cad",
                                  L"reg_prof",
                                  L"reg_riool",
                                  L"sel_entiteit",
                                  L"autocad_version",
                                  L"uiterste_facetten",
                                  L"m_punt_dtm_break",
                                  L"get_surface_limits",
                                  L"sarvik_surface",
                                  L"m_punt_dtm_border",
                                  L"elevation_map"};
  // Checked at build time, so a name added to or dropped from this list without changing the count
  // fails to compile.
  static_assert(std::size(order) == 45);
  // ASSERT, not EXPECT: it stops the test when the table's count is not 45. Otherwise the loop
  // would index `order` past its 45 entries.
  ASSERT_EQ(MAIN_LispFunctionCount, 45);
  // Every code is compared, not just up to the first mismatch, and the message names the code, for
  // example "code 17".
  for (int code = 0; code < MAIN_LispFunctionCount; ++code)
    EXPECT_EQ(std::wstring(MAIN_LispFunctions[code].name), order[code]) << "code " << code;
}
