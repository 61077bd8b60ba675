// PROJ pipelines of the official transformations that Corvel's grids are derived from and checked
// against: ETRS89 degrees to Lambert 72 through the BD72 -> ETRS89 shift grid, and the hBG18
// quasi-geoid undulation (as the height of a point given at height 0).
#pragma once

inline const char* const kL72Pipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +inv +proj=hgridshift +grids=be_ign_bd72lb72_etrs89lb08.tif "
    "+step +proj=lcc +lat_0=90 +lon_0=4.36748666666667 +lat_1=51.1666672333333 +lat_2=49.8333339 "
    "+x_0=150000.013 +y_0=5400088.438 +ellps=intl";
inline const char* const kGeoidPipeline =
    "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad "
    "+step +proj=vgridshift +grids=be_ign_hBG18.tif +multiplier=1";
