#include "game/play/call_on_start.h"

namespace sd {

void CallOnStart::Call() {
  for (const Callback& c : calls) c.call();
}

void CallOnStart::onStart() {
  if (delay > 0)
    invoke(&CallOnStart::Call, delay);
  else
    Call();
}

SD_COMPONENT(CallOnStart) {
  t.field("calls", &CallOnStart::calls);
  t.field("delay", &CallOnStart::delay);
  t.method("Call", &CallOnStart::Call);
}

}  // namespace sd
