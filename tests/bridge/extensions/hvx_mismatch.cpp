// An extension built against a VM whose values are another size: it says so
// in the exported size, and the loader must refuse it before calling it.
#define HALVANE_ENGINE 1  // export our own (wrong) figures instead of the header's
#include "services/halvane_extension.h"

extern "C" __attribute__((visibility("default"))) const uint32_t hvx_extension_abi_version = HVX_ABI_VERSION;
extern "C" __attribute__((visibility("default"))) const uint32_t hvx_extension_value_size = 8;

extern "C" __attribute__((visibility("default"))) void hvx_register_c_extensions_with_api(mrb_state *mrb,
                                                                                          ExtensionApi *api) {
  api->mrb_define_module_under(mrb, mrb->object_class, "MismatchLoaded");
}
