// Loads the plugin named on the command line, as a program loads a plug-in,
// and runs it.
#include <dlfcn.h>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: consumer_host <plugin>\n";
        return 2;
    }
    void* plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::cerr << "dlopen: " << dlerror() << '\n';
        return 1;
    }
    using Run = int (*)();
    auto run = reinterpret_cast<Run>(dlsym(plugin, "consumer_plugin_run"));
    if (run == nullptr) {
        std::cerr << "dlsym: " << dlerror() << '\n';
        return 1;
    }
    const int rc = run();
    dlclose(plugin);
    return rc;
}
