// Anchor of the platform library; each facility lives in its own file beside this one.
namespace vkt::platform {
int LayerVersion() { return 1; }
}
