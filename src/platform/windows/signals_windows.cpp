// The ways Windows asks the program to stop (backend.h's CatchSignals), as the signals do on
// POSIX, with the same exit codes: Ctrl+C in the console is SIGINT's; the console window
// closing is the terminal's (SIGHUP's number); logging off and shutting down are a request to
// stop (SIGTERM's). Ctrl+Break is the break itself (255). For the last three the system ends
// the process as soon as the handler returns, so the handler waits while the main thread goes
// out through the exit steps (finishing the recording, removing what is half-written) and
// exits, which ends the process.
#include <windows.h>

#include <csignal>

#include "platform/backend.h"

namespace jw {

namespace {

constexpr int HangUp = 1;  // SIGHUP's number on POSIX, which Windows has no name for

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      RequestBreakForSignal(SIGINT);
      return TRUE;
    case CTRL_BREAK_EVENT:
      RequestBreak();
      return TRUE;
    case CTRL_CLOSE_EVENT:
      RequestBreakForSignal(HangUp);
      break;
    default:
      RequestBreakForSignal(SIGTERM);
      break;
  }
  ::Sleep(INFINITE);  // the main thread's exit ends the process
  return TRUE;
}

}  // namespace

const char* SignalCause(int number) {
  switch (number) {
    case SIGINT:
      return "Ctrl+C";
    case HangUp:
      return "the console window closing";
    default:
      return "Windows ending the session";
  }
}

void CatchSignals() {
  static const bool caught = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)caught;  // once: the handler stays for the rest of the run
}

}  // namespace jw
