/*
 * Finds shared objects by a path built from the running program's own, opens them with dlopen and
 * looks symbols up in them. The handles sit in one map under one mutex, so a second request for a
 * name goes straight to dlsym. A load that failed is tried again on the next request.
 */
#include "host/io/modules/module.h"

#include <climits>
#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

namespace host {

namespace {

// The folder the running program is in, symbolic links resolved.
std::string programFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string exe(path, static_cast<std::size_t>(length));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::mutex lock;
std::map<std::string, void*> loaded;  // name -> its handle, never closed

}  // namespace

bool moduleLoaded(const char* name) {
    const std::lock_guard guard(lock);
    return loaded.contains(name);
}

const void* moduleSymbol(const char* name, const char* symbol, std::string& error) {
    const std::lock_guard guard(lock);
    // A new name gets a null handle here, and the reference lets the dlopen below fill the map
    // entry directly.
    void*& handle = loaded[name];
    if (!handle) {
        const std::string folder = programFolder();
        if (folder.empty()) {
            error = std::string("cannot load the ") + name + " module: the program's own path is unknown";
            return nullptr;
        }
        std::string reasons;
        for (const char* place : {"/../lib/crawlers/modules/", "/lib/crawlers/modules/"}) {
            const std::string path = folder + place + name + ".so";
            // Not there at all: try the next place quietly.
            if (access(path.c_str(), F_OK) != 0) continue;
            // RTLD_NOW makes an unresolved function fail here, with a reason, instead of at its
            // first call.
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            const char* said = dlerror();
            reasons += std::string("; ") + (said ? said : path);
        }
        if (!handle) {
            error = std::string("cannot load the ") + name + " module (" + folder + "/../lib/crawlers/modules/" + name +
                    ".so)" + (reasons.empty() ? ": not installed" : reasons);
            // Without this, moduleLoaded would count the null entry as loaded; `handle` dangles
            // afterwards.
            loaded.erase(name);
            return nullptr;
        }
    }
    const void* found = dlsym(handle, symbol);
    if (!found) error = std::string("the ") + name + " module has no " + symbol;
    return found;
}

}  // namespace host
