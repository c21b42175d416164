#include "GraphicsDriverPin.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace pelto::testsupport {

void pinGraphicsDriver() {
    // Mesa looks in LIBGL_DRIVERS_PATH first (a colon-separated list), then in its built-in
    // folder, which the build found.
    std::string folders;
    if (const char *env = std::getenv("LIBGL_DRIVERS_PATH"))
        folders = std::string(env) + ':';
    folders += PELTO_MESA_DRIVER_DIR;
    std::string::size_type start = 0;
    while (start <= folders.size()) {
        const auto end = folders.find(':', start);
        const std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty()) {
            const std::string path = folder + "/swrast_dri.so";
            // The handle is deliberately never closed.
            if (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
                return;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

} // namespace pelto::testsupport
