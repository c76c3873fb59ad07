// Anchor of the module library; the C-library layer and the engine live in the folders beside this one.
namespace kv {
int ModuleLibraryVersion() { return 1; }
}
