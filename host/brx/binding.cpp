// BRX form: the calls that differ between the host forms.
#include "entry/host_binding.h"

int HOST_Defun(const ACHAR* name, int code) { return acedDefun(name, static_cast<short>(code)); }
