#pragma once
// Host variables inside simhost (see variables.cpp).
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "simhost/host.h"

namespace simhost::detail {

struct VarValue {
  short type = RTNONE; // RTSHORT, RTREAL, RTPOINT, RT3DPOINT or RTSTR
  short i = 0;
  double r = 0.0;
  double pt[3] = {0, 0, 0};
  std::wstring s;
};

// Takes a variable over: acedGetVar and acedSetVar call these instead (the
// getter fills the caller's item; strings through acutNewString).
using VariableGetter = std::function<bool(resbuf* out)>;
using VariableSetter = std::function<bool(const resbuf* in)>;
SIMHOST_API void defineVariable(const std::wstring& name, VariableGetter get, VariableSetter set);

// Direct access for simhost itself, read-only variables included (VIEWSIZE after a zoom).
SIMHOST_API bool storeVariable(const std::wstring& name, const VarValue& value);
SIMHOST_API bool loadVariable(const std::wstring& name, VarValue& out);
// Several at once, all or none (false, or an exception, and none changed).
bool storeVariables(const std::vector<std::pair<std::wstring, VarValue>>& values);
void resetVariables();

} // namespace simhost::detail
