#pragma once
// The host's global function interface as the plug-ins call it: result-buffer
// lists, LISP binding and results, output, selection, entities, geometry,
// variables, interaction, host commands, configuration and wildcards.
//
// All strings are ACHAR (wchar_t: UTF-16 on Windows, UTF-32 on Linux).
// Whatever the host allocates is released only through host calls
// (acutRelRb, acutDelString, acedSSFree).

#include <cstddef>
#include <cstdint>
#include "simhost/export.h"
#include "simhost/adscodes.h"

typedef wchar_t ACHAR;
typedef double ads_real;
typedef ads_real ads_point[3];
typedef int64_t ads_name[2];
typedef ads_real* ads_pointp;
typedef int64_t* ads_namep;

union ads_u_val {
  ads_real rreal;
  ads_real rpoint[3];
  short rint;        // 16-bit
  ACHAR* rstring;    // host-owned (acutNewString)
  int64_t rlname[2]; // entity or selection-set name
  int32_t rlong;     // 32-bit
  struct ads_binary {
    short clen;
    char* buf;
  } rbinary;
};

struct resbuf {
  struct resbuf* rbnext;
  short restype;
  union ads_u_val resval;
};

// ---- result-buffer lists and host strings --------------------------------
SIMHOST_API struct resbuf* acutBuildList(int rtype, ...);
SIMHOST_API struct resbuf* acutNewRb(int v);
SIMHOST_API int acutRelRb(struct resbuf* rb);
SIMHOST_API ACHAR* acutNewString(const ACHAR* text);
SIMHOST_API void acutDelString(ACHAR*& text);

// ---- LISP binding ---------------------------------------------------------
SIMHOST_API int acedDefun(const ACHAR* name, int code);
SIMHOST_API int acedDefun(const ACHAR* name, short code);
SIMHOST_API int acedUndef(const ACHAR* name, int code);
SIMHOST_API int acedRegFunc(int (*fhdl)(), int code);
SIMHOST_API int acedGetFunCode();
SIMHOST_API struct resbuf* acedGetArgs();
SIMHOST_API void acdbFail(const ACHAR* text);
SIMHOST_API const ACHAR* acedGetAppName();

// ---- results to LISP ------------------------------------------------------
SIMHOST_API int acedRetList(const struct resbuf* rbuf);
SIMHOST_API int acedRetReal(ads_real value);
SIMHOST_API int acedRetInt(int value);
SIMHOST_API int acedRetPoint(const ads_point pt);
SIMHOST_API int acedRetName(const ads_name name, int type);
SIMHOST_API int acedRetStr(const ACHAR* text);
SIMHOST_API int acedRetT();
SIMHOST_API int acedRetNil();
SIMHOST_API int acedRetVoid();

// ---- output -----------------------------------------------------------------
// Wide format semantics of the host: %s and %ls take a wide string, %hs a narrow one.
SIMHOST_API int acutPrintf(const ACHAR* format, ...);
SIMHOST_API int acedAlert(const ACHAR* text);

// ---- selection ----------------------------------------------------------------
SIMHOST_API int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const struct resbuf* filter,
                          ads_name ss);
SIMHOST_API int acedSSLength(const ads_name ss, int32_t* len);
SIMHOST_API int acedSSName(const ads_name ss, int32_t i, ads_name entres);
SIMHOST_API int acedSSAdd(const ads_name ename, const ads_name sname, ads_name result);
SIMHOST_API int acedSSFree(const ads_name sname);

// ---- entities and tables ------------------------------------------------------
SIMHOST_API struct resbuf* acdbEntGet(const ads_name ent);
SIMHOST_API struct resbuf* acdbEntGetX(const ads_name ent, const struct resbuf* apps);
SIMHOST_API int acdbEntMake(const struct resbuf* ent);
SIMHOST_API int acdbEntMod(const struct resbuf* ent);
SIMHOST_API int acdbEntUpd(const ads_name ent);
SIMHOST_API int acdbEntNext(const ads_name ent, ads_name result);
SIMHOST_API int acdbEntLast(ads_name result);
SIMHOST_API int acdbEntDel(const ads_name ent);
SIMHOST_API int acdbRegApp(const ACHAR* appname);
SIMHOST_API struct resbuf* acdbTblSearch(const ACHAR* tblname, const ACHAR* sym, int setnext);
SIMHOST_API int acedRedraw(const ads_name ent, int mode);

// ---- geometry and formatting --------------------------------------------------
SIMHOST_API int acdbInters(const ads_point from1, const ads_point to1, const ads_point from2, const ads_point to2,
                           int teston, ads_point result);
SIMHOST_API ads_real acutDistance(const ads_point p1, const ads_point p2);
SIMHOST_API ads_real acutAngle(const ads_point p1, const ads_point p2);
SIMHOST_API void acutPolar(const ads_point pt, ads_real angle, ads_real dist, ads_point result);
SIMHOST_API int acdbRToS(ads_real val, int unit, int prec, ACHAR* str, size_t len);
SIMHOST_API int acdbRToS(ads_real val, int unit, int prec, ACHAR* str);

// ---- variables and symbols ----------------------------------------------------
SIMHOST_API int acedGetVar(const ACHAR* sym, struct resbuf* result);
SIMHOST_API int acedSetVar(const ACHAR* sym, const struct resbuf* val);
SIMHOST_API int acedPutSym(const ACHAR* sym, struct resbuf* value);
SIMHOST_API int acedGetSym(const ACHAR* sym, struct resbuf** value);

// ---- interaction and display --------------------------------------------------
SIMHOST_API int acedGetPoint(const ads_point base, const ACHAR* prompt, ads_point result);
SIMHOST_API int acedGetReal(const ACHAR* prompt, ads_real* result);
SIMHOST_API int acedEntSel(const ACHAR* prompt, ads_name entres, ads_point ptres);
SIMHOST_API int acedUsrBrk();
SIMHOST_API int acedGrDraw(const ads_point from, const ads_point to, int color, int hl);
SIMHOST_API int acedSetStatusBarProgressMeter(const ACHAR* label, int minPos, int maxPos);
// The meter's position and the restored status bar only update the display:
// they never fail (their log line is left out when it cannot be made).
SIMHOST_API int acedSetStatusBarProgressMeterPos(int pos) noexcept;
SIMHOST_API void acedRestoreStatusBar() noexcept;

// ---- host commands --------------------------------------------------------------
// Both forms side by side: acedCmd/acedCommand (BRX) and acedCmdS/acedCommandS (ObjectARX).
SIMHOST_API int acedCmd(const struct resbuf* rbp);
SIMHOST_API int acedCommand(int rtype, ...);
SIMHOST_API int acedCmdS(const struct resbuf* rb, bool forFutureUse = false, void* pForFutureUse = nullptr);
SIMHOST_API int acedCommandS(int rtype, ...);

// ---- configuration store and wildcards -------------------------------------------
SIMHOST_API int acedGetCfg(const ACHAR* sym, ACHAR* val, int len);
SIMHOST_API int acedSetCfg(const ACHAR* sym, const ACHAR* val);
SIMHOST_API int acutWcMatch(const ACHAR* string, const ACHAR* pattern);
SIMHOST_API int acutWcMatchEx(const ACHAR* string, const ACHAR* pattern, bool ignoreCase);
