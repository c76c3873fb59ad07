// The C++ runtime linked into the module keeps a reserve block for exceptions
// thrown when memory runs short. It is taken from the C library's heap when the
// module is loaded and nothing ever frees it, so every load and unload of a
// module would lose it (about 71 KB) from the host. It is given back when the
// module is unloaded, after the module's own code has ended.
namespace __gnu_cxx {
void __freeres();
}

[[gnu::destructor]] static void KvCxxRuntimeRelease() { __gnu_cxx::__freeres(); }
