// ObjectARX form: the calls that differ between the host forms.
#include "entry/host_binding.h"

int HOST_Defun(const ACHAR* name, int code) { return acedDefun(name, code); }

int HOST_RToS(ads_real value, int unit, int precision, ACHAR* text) {
  return acdbRToS(value, unit, precision, text, HOST_RTOS_BUFFER);
}

int HOST_Command(const struct resbuf* list) { return acedCmdS(list, false, nullptr); }
