// The LISP table of `main`: a function's code is its index here.
// Each family of LISP functions adds its entries (one line each) and its header.
// Entries follow the system's order of LISP functions; the functions not built
// yet are simply absent, so codes are positions in this array.
#include "entry/lisp_function.h"
#include "contours/contours.h"
#include "elevation_map/elevation_map.h"
#include "etrs89/etrs89_bd72.h"
#include "points/point_functions.h"
#include "registration/registration.h"
#include "sarvik_surface/sarvik_surface.h"
#include "surface_queries/surface_queries.h"
#include "tin/tin_functions.h"
#include "tin_generation/adsfunc.h"

const LISP_FUNCTION MAIN_LispFunctions[] = {
    {L"volume_facetten", volume_facetten},
    {L"oppervlakte_facetten", oppervlakte_facetten},
    {L"hoogtelijnen", hoogtelijnen},
    {L"opp_model", opp_model},
    {L"opp_vlak", opp_vlak},
    {L"get_sarvik_s", get_sarvik_s},
    {L"set_sarvik_s", set_sarvik_s},
    {L"mpt_3d", mpt_3d},
    {L"m_punt", m_punt},
    {L"clip_facetten", clip_facetten},
    {L"ETRS89_BD72", ETRS89_BD72},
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

const int MAIN_LispFunctionCount = static_cast<int>(sizeof MAIN_LispFunctions / sizeof MAIN_LispFunctions[0]);
