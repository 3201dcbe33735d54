#include "host/win32/host.h"

// The platform's own command line is read inside, so the arguments go unused.
ONDELIS_PLATFORM_ENTRY int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { ondelis::hostEntry(); }
