#pragma once
// Type, status and result codes of the host's result-buffer interface.

// Value types of result-buffer items.
#define RTNONE 5000 // no result / empty answer of a prompt / list end marker of acutBuildList callers
#define RTREAL 5001
#define RTPOINT 5002 // 2D point
#define RTSHORT 5003
#define RTANG 5004
#define RTSTR 5005
#define RTENAME 5006
#define RTPICKS 5007 // selection set
#define RTORINT 5008
#define RT3DPOINT 5009
#define RTLONG 5010
#define RTVOID 5014
#define RTLB 5016   // list begin
#define RTLE 5017   // list end
#define RTDOTE 5018 // dot of a dotted pair
#define RTNIL 5019
#define RTDXF0 5020 // group 0 (entity type) inside lists built with acutBuildList
#define RTT 5021

// Status answers of host calls.
#define RTNORM 5100
#define RTERROR (-5001)
#define RTCAN (-5002)
#define RTREJ (-5003)
#define RTFAIL (-5004)
#define RTKWORD (-5005)

// Results of functions registered with acedRegFunc.
#define RSRSLT 1
#define RSERR 3
