/* A stand-in for the platform's MPR.DLL that only records what
 * PwdChangePasswordA was called with, in the file ONDELIS_MPR_LOG:
 * "PwdChangePasswordA PROVIDER HWND ARG3 ARG4". */
#include <stdio.h>
#include <string.h>
#include <windows.h>

DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved, LPVOID data) {
    char path[MAX_PATH];
    if (!GetEnvironmentVariableA("ONDELIS_MPR_LOG", path, sizeof path)) return 0;
    FILE* f = fopen(path, "a");
    if (!f) return 0;
    fprintf(f, "PwdChangePasswordA %s %lu %lu %lu\n", provider ? provider : "(null)",
            (unsigned long)(UINT_PTR)parent, (unsigned long)reserved, (unsigned long)(UINT_PTR)data);
    fclose(f);
    return 0;
}
