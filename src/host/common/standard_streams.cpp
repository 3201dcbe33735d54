/*
 * Probes descriptors 0, 1 and 2 in rising order and opens /dev/null for a closed one, relying on
 * open to return the lowest free number.
 */
#include "host/common/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ondelis {

bool fillClosedStandardStreams(const char* program) {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower numbers are open by now, so this is the one open gives.
        const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
        if (opened == descriptor) continue;
        // A descriptor with another number is no open error, so EBADF is reported instead.
        const int error = opened < 0 ? errno : EBADF;
        if (opened >= 0) close(opened);
        if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
            std::fprintf(stderr, "%s: cannot open /dev/null for the closed descriptor %d: %s\n", program,
                         descriptor, std::strerror(error));
        }
        return false;
    }
    return true;
}

}  // namespace ondelis
