// The ways a POSIX system asks the program to stop (backend.h's CatchSignals): Ctrl+C, a
// kill, and the terminal closing each ask for the break, naming the signal.
#include <csignal>

#include "platform/backend.h"

namespace jw {

namespace {

void OnSignal(int number) {
  RequestBreakForSignal(number);
}

}  // namespace

const char* SignalCause(int number) {
  switch (number) {
    case SIGINT:
      return "Ctrl+C (SIGINT)";
    case SIGHUP:
      return "the terminal closing (SIGHUP)";
    case SIGTERM:
      return "a request to stop (SIGTERM)";
    default:
      return "a signal";
  }
}

void CatchSignals() {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace jw
