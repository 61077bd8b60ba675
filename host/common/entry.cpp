// The host's application-message entry, exported by both forms.
#include "entry/lisp_function.h"
#include "simhost/rx.h"

PLUGIN_EXPORT int acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) { return MAIN_EntryPoint(msg, appId); }
