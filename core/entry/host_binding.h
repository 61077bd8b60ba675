#pragma once
// The calls whose form differs between the two hosts, implemented once per
// form under host/ (ObjectARX form and BRX form); everything else is called
// directly.
#include "simhost/host.h"

// Registers a LISP function (the code is an int in the ObjectARX form, a short in the BRX form).
int HOST_Defun(const ACHAR* name, int code);
