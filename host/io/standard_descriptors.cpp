#include "host/io/standard_descriptors.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#if defined(_WIN32)
#include <io.h>
#endif

namespace host {

void openStandardDescriptors() {
#if defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) < 0) {  // -2: a program without a console
            const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
        }
        // Bytes go out as they are: no CR put before each LF.
        _setmode(fd, _O_BINARY);
    }
#else
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below are open.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
#endif
}

}  // namespace host
