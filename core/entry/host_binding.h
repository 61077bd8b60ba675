#pragma once
// The calls whose form differs between the two hosts, implemented once per
// form under host/ (ObjectARX form and BRX form); everything else is called
// directly.
#include "simhost/host.h"

// Registers a LISP function (the code is an int in the ObjectARX form, a short in the BRX form).
int HOST_Defun(const ACHAR* name, int code);

// Size of the text buffer of HOST_RToS, terminator included.
#define HOST_RTOS_BUFFER 1024

// A number as text (acdbRToS): `text` holds HOST_RTOS_BUFFER characters.
int HOST_RToS(ads_real value, int unit, int precision, ACHAR* text);

// Runs a host command from a command list (acedCmdS in the ObjectARX form, acedCmd in the BRX form).
int HOST_Command(const struct resbuf* list);
