// acedUsrBrk with a scripted break, and acedRedraw (logged).
#include <string>
#include "internal.h"
#include "simhost/userbreak.h"

namespace {
int breakAt = 0;
long polls = 0;
} // namespace

namespace simhost {

void breakAtPoll(int k)
{
  breakAt = k;
  polls = 0;
}

long userBreakPolls() { return polls; }

} // namespace simhost

int acedUsrBrk()
{
  ++polls;
  return breakAt > 0 && polls >= breakAt ? 1 : 0;
}

int acedRedraw(const ads_name ent, int mode)
{
  simhost::logEvent(simhost::EventKind::Redraw,
                    (ent ? L"entity, mode " : L"drawing, mode ") + std::to_wstring(mode));
  return RTNORM;
}
