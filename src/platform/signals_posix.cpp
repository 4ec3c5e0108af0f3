// The ways a POSIX system asks the program to stop (backend.h's CatchSignals): Ctrl+C, a
// kill, and the terminal closing each ask for the break.
#include <csignal>

#include "platform/backend.h"

namespace jw {

namespace {

void OnSignal(int) {
  RequestBreak();
}

}  // namespace

void CatchSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace jw
