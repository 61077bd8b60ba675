// BRX form: the calls that differ between the host forms.
#include "entry/host_binding.h"

int HOST_Defun(const ACHAR* name, int code) { return acedDefun(name, static_cast<short>(code)); }

// The buffer length argument exists from host release 17 on.
int HOST_RToS(ads_real value, int unit, int precision, ACHAR* text) {
#if defined(MAIN_BRX_RELEASE) && MAIN_BRX_RELEASE < 17
  return acdbRToS(value, unit, precision, text);
#else
  return acdbRToS(value, unit, precision, text, HOST_RTOS_BUFFER);
#endif
}

int HOST_Command(const struct resbuf* list) { return acedCmd(list); }
