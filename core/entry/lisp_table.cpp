// The LISP table of `main`: the forty-five functions in the system's order; a
// function's code is its index here. Each family of LISP functions adds its
// entries (one line each) and its header.
#include "entry/lisp_function.h"
#include "contours/contours.h"
#include "elevation/elevation.h"
#include "elevation_map/elevation_map.h"
#include "etrs89/etrs89_bd72.h"
#include "grb/grb.h"
#include "gridvol/grid_volumes.h"
#include "points/point_functions.h"
#include "polygon/polygon.h"
#include "profiles/profiles.h"
#include "registration/registration.h"
#include "sarvik_surface/sarvik_surface.h"
#include "slices/slices.h"
#include "surface_queries/surface_queries.h"
#include "tin/tin_functions.h"
#include "tin_generation/adsfunc.h"
#include "vector_surface/vector_surface.h"
#include "view/view.h"

// Each entry pairs the name the host defines in LISP with the handler it runs. Registration walks
// this array in order and gives entry i the code i; the registration test expects acedDefun for
// index i with code i. Inserting, removing or moving an entry therefore shifts the code of every
// later entry, and the dispatcher looks the handler up by that code. Names keep their exact
// spelling and case here, including the c: prefix on the two slice entries.
const LISP_FUNCTION MAIN_LispFunctions[] = {
    {L"volume_facetten", volume_facetten},
    {L"oppervlakte_facetten", oppervlakte_facetten},
    {L"hoogtelijnen", hoogtelijnen},
    {L"vol_model_model", vol_model_model},
    {L"vol_vlak_model", vol_vlak_model},
    {L"dtm_square", dtm_square},
    {L"opp_model", opp_model},
    {L"opp_vlak", opp_vlak},
    {L"get_sarvik_s", get_sarvik_s},
    {L"set_sarvik_s", set_sarvik_s},
    {L"mpt_3d", mpt_3d},
    {L"m_punt", m_punt},
    {L"projecteer_punten", projecteer_punten},
    {L"select_ss_dw", select_ss_dw},
    {L"del_ss_dw", del_ss_dw},
    {L"clip_facetten", clip_facetten},
    {L"hernummer_dw_profiel", hernummer_dw_profiel},
    {L"ETRS89_BD72", ETRS89_BD72},
    {L"ChElevPoint", ChElevPoint},
    {L"ChElevStation", ChElevStation},
    {L"ChElevAbsolut", ChElevAbsolut},
    {L"intersect_vector_surface", intersect_vector_surface},
    {L"SDS_GRDRAW_pl_sides", SDS_GRDRAW_pl_sides},
    {L"c:slice_surface", c_slice_surface},
    {L"c:slice_surface_multiple", c_slice_surface_multiple},
    {L"Sarvik_GRB_pseudo", Sarvik_GRB_pseudo},
    {L"Sarvik_GRB_zelfkruisend", Sarvik_GRB_zelfkruisend},
    {L"Sarvik_GRB_duplicate", Sarvik_GRB_duplicate},
    {L"Sarvik_GRB_gap", Sarvik_GRB_gap},
    {L"Sarvik_GRB_kruisend", Sarvik_GRB_kruisend},
    {L"PuntInPolygon", PuntInPolygon},
    {L"PuntOnPolygon", PuntOnPolygon},
    {L"adsfunc", adsfunc},
    {L"reg_dtm", reg_dtm},
    {L"reg_cad", reg_cad},
    {L"reg_prof", reg_prof},
    {L"reg_riool", reg_riool},
    {L"sel_entiteit", sel_entiteit},
    {L"autocad_version", autocad_version},
    {L"uiterste_facetten", uiterste_facetten},
    {L"m_punt_dtm_break", m_punt_dtm_break},
    {L"get_surface_limits", get_surface_limits},
    {L"sarvik_surface", sarvik_surface},
    {L"m_punt_dtm_border", m_punt_dtm_border},
    {L"elevation_map", elevation_map},
};

// Taken from the array size, so it follows the table when entries are added. With the forty-five
// entries shown it is 45, and valid codes run from 0 to 44. The entry tests expect code 45 and
// code -1 to be reported as nonexistent. It is cast to int because the codes are ints.
const int MAIN_LispFunctionCount = static_cast<int>(sizeof MAIN_LispFunctions / sizeof MAIN_LispFunctions[0]);
