// A structured-exception guard around the running mode. The compiler offers
// no __try on this target, so the guard is a frame-based handler record of
// our own on the thread's handler chain, with a non-local jump back to the
// point where it was installed.

#include <intrin.h>

#include "host/win32/host.h"

namespace ondelis {

namespace {

struct GuardRegistration {
    GuardRegistration* previous;
    EXCEPTION_DISPOSITION(__cdecl* handler)(EXCEPTION_RECORD*, void*, CONTEXT*, void*);
};

void* resumePoint[5];

// Runs the unwind handlers of every record above frame and leaves frame on
// top of the chain. The registers are kept by hand: the unwinder is not
// bound to preserve them on this architecture.
__attribute__((noinline)) void unwindRecordsAbove(void* frame, EXCEPTION_RECORD* record) {
    void(WINAPI * unwind)(PVOID, PVOID, PEXCEPTION_RECORD, PVOID) = RtlUnwind;
    __asm__ __volatile__(
        "pushl %%ebp\n\t"
        "pushl %%ebx\n\t"
        "pushl %%esi\n\t"
        "pushl %%edi\n\t"
        "pushl $0\n\t"
        "pushl %1\n\t"
        "pushl $1f\n\t"
        "pushl %0\n\t"
        "call *%2\n"
        "1:\n\t"
        "popl %%edi\n\t"
        "popl %%esi\n\t"
        "popl %%ebx\n\t"
        "popl %%ebp\n\t"
        :
        : "r"(frame), "r"(record), "r"(unwind)
        : "eax", "ecx", "edx", "memory", "cc");
}

EXCEPTION_DISPOSITION __cdecl guardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    // The platform reports the fault in its usual way, and decides.
    EXCEPTION_POINTERS pointers = {record, context};
    const LONG verdict = UnhandledExceptionFilter(&pointers);
    if (verdict == EXCEPTION_CONTINUE_EXECUTION) return ExceptionContinueExecution;
    if (verdict != EXCEPTION_EXECUTE_HANDLER) return ExceptionContinueSearch;
    unwindRecordsAbove(frame, record);
    __writefsdword(0, reinterpret_cast<DWORD>(static_cast<GuardRegistration*>(frame)->previous));
    __builtin_longjmp(resumePoint, 1);
}

}  // namespace

std::int32_t runGuarded(std::int32_t (*mode)(const char*), const char* argument) {
    GuardRegistration registration;
    registration.previous = reinterpret_cast<GuardRegistration*>(__readfsdword(0));
    registration.handler = guardHandler;
    if (__builtin_setjmp(resumePoint) == 0) {
        __writefsdword(0, reinterpret_cast<DWORD>(&registration));
        const std::int32_t result = mode(argument);
        __writefsdword(0, reinterpret_cast<DWORD>(registration.previous));
        return result;
    }
    // The fault may have struck while a password-protected saver ran; the
    // platform must not be left believing that one still does.
    setSaverRunning(0);
    return faultExitCode;
}

}  // namespace ondelis
