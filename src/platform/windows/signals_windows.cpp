// The ways Windows asks the program to stop (backend.h's CatchSignals), as the signals do on
// POSIX: Ctrl+C and Ctrl+Break in the console ask for the break; the console window closing,
// the user logging off and the machine shutting down ask for it too and then wait here, since
// the system ends the process as soon as this handler returns, while the main thread goes out
// through the exit steps (finishing the recording, removing what is half-written) and exits.
#include <windows.h>

#include "platform/backend.h"

namespace jw {

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  RequestBreak();
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  ::Sleep(INFINITE);  // the main thread's exit ends the process
  return TRUE;
}

}  // namespace

void CatchSignals() {
  static const bool caught = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)caught;  // once: the handler stays for the rest of the run
}

}  // namespace jw
