#include "bridge/ffi_dlopen.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "render/drawcmd.h"
#include "render/image.h"
#include "services/extension_api.h"
#include "services/log.h"
#include "services/shared_object.h"

// Draw command 13 into the scene being built; nothing outside a tick. Both sides
// are bounded by the caller, so the byte count fits 64 bits with room to spare.
static void ffi_dlopen_upload(const char *name, int width, int height, const uint32_t *pixels) {
  threadstream *ts = drawcmd_current_scene();
  if (!ts) return;
  const uint64_t bytes = (uint64_t)width * (uint64_t)height * 4u;
  if (bytes > UINT32_MAX) return;
  uint8_t *slots = drawcmd_pack_pixel_array_room(ts, drawcmd_text(name), (uint32_t)width, (uint32_t)height);
  if (slots && bytes) memcpy(slots, pixels, (size_t)bytes);
}

// Names stay inside the platform folder: no way up and out of it.
static int ffi_dlopen_name_ok(const char *name) {
  if (!name[0] || name[0] == '/') return 0;
  return strstr(name, "..") == NULL;
}

// tarvik_dlopen(name): nil always; a failure is logged with its reason.
static mrb_value ffi_misc_tarvik_dlopen(mrb_state *mrb, mrb_value self) {
  (void)self;
  const char *name;
  mrb_get_args(mrb, "z", &name);
  if (!ffi_dlopen_name_ok(name)) {
    log_warn("Engine", "Refusing to load native extension '%s': the name must stay inside native/%s/", name,
             SHARED_OBJECT_PLATFORM);
    return mrb_nil_value();
  }
  const std::string path = std::string("native/") + SHARED_OBJECT_PLATFORM + "/" + name;
  SharedObjectHandle *handle = dlopenfile(path.c_str());
  if (!handle) {
    log_warn("Engine", "Couldn't load native extension '%s.%s': %s", path.c_str(), SHARED_OBJECT_SUFFIX,
             SDL_GetError());
    return mrb_nil_value();
  }
  // An extension built against another VM layout would corrupt values silently.
  const uint32_t *version = (const uint32_t *)dlsymfile(handle, "hvx_extension_abi_version");
  const uint32_t *value_size = (const uint32_t *)dlsymfile(handle, "hvx_extension_value_size");
  if ((version && *version != HVX_ABI_VERSION) || (value_size && *value_size != sizeof(mrb_value))) {
    log_warn("Engine",
             "Refusing native extension '%s': built for interface %u with %u-byte values, the engine has "
             "interface %u with %u-byte values",
             name, version ? *version : HVX_ABI_VERSION, value_size ? *value_size : (uint32_t)sizeof(mrb_value),
             HVX_ABI_VERSION, (uint32_t)sizeof(mrb_value));
    return mrb_nil_value();
  }
  hvx_register_c_extensions_fn with_lookup =
      (hvx_register_c_extensions_fn)dlsymfile(handle, "hvx_register_c_extensions");
  hvx_register_c_extensions_with_api_fn with_api =
      (hvx_register_c_extensions_with_api_fn)dlsymfile(handle, "hvx_register_c_extensions_with_api");
  struct RClass *ffi_module = mrb_module_get(mrb, "FFI");
  if (with_lookup) with_lookup(hvx_lookup_api_function, mrb, ffi_module);
  if (with_api) with_api(mrb, extension_api_fill());
  return mrb_nil_value();
}

void ffi_dlopen_define(mrb_state *mrb, struct RClass *misc) {
  extension_api_set_render(ffi_dlopen_upload, load_image, free_image);
  mrb_define_method(mrb, misc, "tarvik_dlopen", ffi_misc_tarvik_dlopen, MRB_ARGS_REQ(1));
}
